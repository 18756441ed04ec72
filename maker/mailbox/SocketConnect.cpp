#include "maker/mailbox/SocketConnect.h"

#include "maker/mailbox/ImapCancel.h"

#include <QDeadlineTimer>

#include <algorithm>
#include <chrono>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace {

#ifdef _WIN32
SOCKET native(int fd) {
    return SOCKET(fd);
}
#else
int native(int fd) {
    return fd;
}
#endif

// Short enough that a stop is felt at once, long enough to cost nothing.
constexpr int tickMs = 50;

bool setBlocking(int fd, bool blocking) {
#ifdef _WIN32
    u_long nonBlocking = blocking ? 0 : 1;
    return ioctlsocket(native(fd), FIONBIO, &nonBlocking) == 0;
#else
    const int flags = fcntl(fd, F_GETFL, 0);
    return flags >= 0 &&
           fcntl(fd, F_SETFL, blocking ? flags & ~O_NONBLOCK : flags | O_NONBLOCK) == 0;
#endif
}

bool connectPending() {
#ifdef _WIN32
    return WSAGetLastError() == WSAEWOULDBLOCK;
#else
    return errno == EINPROGRESS;
#endif
}

// 1 when writable, 0 when the tick passed, -1 on failure.
int waitWritable(int fd, int ms) {
#ifdef _WIN32
    WSAPOLLFD watched{native(fd), POLLWRNORM, 0};
    const int ready = WSAPoll(&watched, 1, ms);
#else
    pollfd watched{fd, POLLOUT, 0};
    const int ready = poll(&watched, 1, ms);
    if (ready < 0 && errno == EINTR)
        return 0;
#endif
    return ready < 0 ? -1 : ready > 0 ? 1 : 0;
}

bool connectedWithoutError(int fd) {
    int error = 0;
    socklen_t length = sizeof error;
    return getsockopt(native(fd), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length) ==
               0 &&
           error == 0;
}

// Room for a batch's answer while the reader is busy with the mails before it. With the system's
// starting size the server's window filled, and it then waited for its persist timer (200 ms on
// Linux) a few times a batch: a first reading of 10,000 mails took up to twice as long. Set
// before the connection is made, as the window's scale is agreed then.
void widenReceiveBuffer(int fd) {
    const int bytes = 4 << 20;
    setsockopt(native(fd), SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&bytes),
               sizeof bytes);
}

} // namespace

void closeSocket(int fd) {
#ifdef _WIN32
    closesocket(native(fd));
#else
    close(fd);
#endif
}

void shutDownSocket(int fd) {
#ifdef _WIN32
    shutdown(native(fd), SD_BOTH);
#else
    shutdown(fd, SHUT_RDWR);
#endif
}

SocketConnect connectSocket(const QByteArray& host, quint16 port, qint64 timeoutMs,
                            const ImapCancel* cancel) {
    SocketConnect result;
    const QDeadlineTimer deadline(timeoutMs);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* addresses = nullptr;
    if (getaddrinfo(host.constData(), QByteArray::number(port).constData(), &hints, &addresses) !=
        0)
        return result;
    for (addrinfo* address = addresses; address && result.fd < 0; address = address->ai_next) {
        const auto fd = int(socket(address->ai_family, address->ai_socktype, address->ai_protocol));
        if (fd < 0)
            continue;
        bool connected = false;
        widenReceiveBuffer(fd);
        if (setBlocking(fd, false)) {
            if (connect(native(fd), address->ai_addr, socklen_t(address->ai_addrlen)) == 0) {
                connected = true;
            } else if (connectPending()) {
                int ready = 0;
                while (ready == 0 && !(cancel && cancel->cancelled()) && !deadline.hasExpired())
                    ready = waitWritable(
                        fd,
                        int(std::min<qint64>(tickMs, qMax<qint64>(1, deadline.remainingTime()))));
                connected = ready > 0 && connectedWithoutError(fd);
            }
        }
        if (connected && setBlocking(fd, true))
            result.fd = fd;
        else
            closeSocket(fd);
        if (deadline.hasExpired() || (cancel && cancel->cancelled()))
            break;
    }
    freeaddrinfo(addresses);
    result.timedOut = result.fd < 0 && deadline.hasExpired();
    return result;
}

SocketDeadline::SocketDeadline(int fd, qint64 ms) {
    m_watch = std::thread([this, fd, ms] {
        std::unique_lock lock(m_mutex);
        if (m_dropped.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_done; }))
            return;
        m_expired = true;
        shutDownSocket(fd);
    });
}

SocketDeadline::~SocketDeadline() {
    {
        const std::lock_guard lock(m_mutex);
        m_done = true;
    }
    m_dropped.notify_one();
    m_watch.join();
}

bool SocketDeadline::expired() {
    const std::lock_guard lock(m_mutex);
    return m_expired;
}
