#pragma once

#include "common/bytes.h"

// Everything here comes from the operating system's generator.
namespace velmora {

void fill_random(std::span<uint8_t> bytes);

std::string random_hex(size_t byte_count);

// A version-4 UUID as 32 lower-case hexadecimal digits, without hyphens.
std::string random_uuid();

} // namespace velmora
