// Loaded into the anchor mailer with LD_PRELOAD by scripts/bench: turns Nagle's algorithm off on
// every TCP connection it opens. The mailer writes a message in many small pieces; with Nagle on,
// its last piece waits for the server's delayed acknowledgement (40 ms on Linux) before it leaves,
// time in which neither side works. Without that wait the anchor's wall time shows its work.

#include <dlfcn.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

extern "C" int connect(int fd, const sockaddr* address, socklen_t length) {
    using Connect = int (*)(int, const sockaddr*, socklen_t);
    static const auto next = reinterpret_cast<Connect>(dlsym(RTLD_NEXT, "connect"));
    int type = 0;
    socklen_t size = sizeof type;
    if (address && (address->sa_family == AF_INET || address->sa_family == AF_INET6) &&
        getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &size) == 0 && type == SOCK_STREAM) {
        const int on = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    }
    return next(fd, address, length);
}
