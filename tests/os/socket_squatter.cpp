// Takes abstract socket names, as any user of the computer may, and holds them until its input ends. Says "ready" once
// it has them all. `jam` listens with a queue of none and fills it with a connection of its own, which it never takes.
//
//   socket_squatter listen|bind|jam NAME...

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace {

enum class How { Listen, Bind, Jam };

bool take(std::string_view name, How how)
{
    sockaddr_un address{.sun_family = AF_UNIX};
    if (name.size() >= sizeof address.sun_path) {
        errno = ENAMETOOLONG;
        return false;
    }
    name.copy(address.sun_path + 1, name.size());
    const auto size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    const auto* at = reinterpret_cast<const sockaddr*>(&address);
    const int endpoint = socket(AF_UNIX, SOCK_STREAM, 0);
    if (endpoint < 0 || bind(endpoint, at, size) != 0)
        return false;
    if (how == How::Bind)
        return true;
    if (how == How::Listen)
        return listen(endpoint, SOMAXCONN) == 0;
    const int filler = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
    return listen(endpoint, 0) == 0 && filler >= 0 && connect(filler, at, size) == 0;
}

} // namespace

int main(int count, char** arguments)
{
    if (count < 2)
        return 2;
    const std::string_view word = arguments[1];
    const How how = word == "listen" ? How::Listen : word == "jam" ? How::Jam : How::Bind;
    for (int i = 2; i < count; ++i) {
        if (!take(arguments[i], how)) {
            std::fprintf(stderr, "cannot take %s: %s\n", arguments[i], std::strerror(errno));
            return 1;
        }
    }
    std::puts("ready");
    std::fflush(stdout);
    for (char byte = 0; read(STDIN_FILENO, &byte, 1) > 0;) {}
}
