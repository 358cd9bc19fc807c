/*
 * Turns a libzip error into the Error that the archive code returns, with wording that tells
 * system, password, unsupported and invalid archive failures apart.
 */
#include "archive/zip_error.h"

#include "common/file.h"

namespace velmora {

Error zip_failure(zip_error_t* error)
{
    // A system error whose code is 0 has no cause to name, so it goes on to the switch.
    if (zip_error_system_type(error) == ZIP_ET_SYS && zip_error_code_system(error) != 0)
        return fail("i/o error: {}", os_error(zip_error_code_system(error)).text);

    switch (zip_error_code_zip(error)) {
    case ZIP_ER_NOPASSWD:
    case ZIP_ER_WRONGPASSWD:
        return fail("The password provided is incorrect");
    case ZIP_ER_MULTIDISK:
    case ZIP_ER_COMPNOTSUPP:
    case ZIP_ER_ENCRNOTSUPP:
        return fail("unsupported Zip archive: {}", zip_error_strerror(error));
    default:
        return fail("invalid Zip archive: {}", zip_error_strerror(error));
    }
}

} // namespace velmora
