// Says what the computer that it runs on looks like to the Platform. The machine id is read from fixed paths, so a test
// needs a process of its own to show it another one.
//
//   machine_probe id | seal TEXT | open HEX

#include "os/data_protection.h"
#include "os/device_id.h"

#include <cstdio>

namespace velmora::os {
namespace {

Result<std::string> answer(std::string_view request, std::string_view argument)
{
    if (request == "seal")
        return to_hex(TRY(protect_data(ProtectionScope::Machine, bytes_of(argument))));
    if (request == "open") {
        const auto sealed = TRY(from_hex(argument));
        return std::string(text_of(TRY(unprotect_data(ProtectionScope::Machine, sealed))));
    }
    return local_device_id();
}

} // namespace
} // namespace velmora::os

int main(int count, char** arguments)
{
    const auto text = velmora::os::answer(count > 1 ? arguments[1] : "", count > 2 ? arguments[2] : "");
    std::fputs(text ? text->c_str() : text.error().text.c_str(), stdout);
}
