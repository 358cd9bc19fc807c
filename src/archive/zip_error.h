#pragma once

#include "common/result.h"

#include <zip.h>

// For the source files of this folder only.
namespace velmora {

Error zip_failure(zip_error_t* error);

// Where libzip reports a failure that has no archive to belong to yet.
class ZipErrorSlot {
public:
    ZipErrorSlot() { zip_error_init(&error_); }
    ZipErrorSlot(const ZipErrorSlot&) = delete;
    ZipErrorSlot& operator=(const ZipErrorSlot&) = delete;
    ~ZipErrorSlot() { zip_error_fini(&error_); }

    zip_error_t* get() { return &error_; }
    Error failure() { return zip_failure(&error_); }

private:
    zip_error_t error_{};
};

} // namespace velmora
