// Takes abstract socket names, as any user of the computer may, and holds them until its input ends. Says "ready" once
// it has them all.
//
//   socket_squatter listen|bind NAME...

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace {

bool take(std::string_view name, bool listening)
{
    sockaddr_un address{.sun_family = AF_UNIX};
    if (name.size() >= sizeof address.sun_path) {
        errno = ENAMETOOLONG;
        return false;
    }
    name.copy(address.sun_path + 1, name.size());
    const auto size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    const int endpoint = socket(AF_UNIX, SOCK_STREAM, 0);
    return endpoint >= 0 && bind(endpoint, reinterpret_cast<const sockaddr*>(&address), size) == 0
        && (!listening || listen(endpoint, SOMAXCONN) == 0);
}

} // namespace

int main(int count, char** arguments)
{
    if (count < 2)
        return 2;
    const bool listening = std::string_view(arguments[1]) == "listen";
    for (int i = 2; i < count; ++i) {
        if (!take(arguments[i], listening)) {
            std::fprintf(stderr, "cannot take %s: %s\n", arguments[i], std::strerror(errno));
            return 1;
        }
    }
    std::puts("ready");
    std::fflush(stdout);
    for (char byte = 0; read(STDIN_FILENO, &byte, 1) > 0;) {}
}
