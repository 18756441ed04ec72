#pragma once

#include <QByteArray>

#include <condition_variable>
#include <mutex>
#include <thread>

class ImapCancel;

struct SocketConnect {
    int fd = -1; // a connected TCP socket in blocking mode, or -1
    bool timedOut = false;
};

// Connects to host:port within timeoutMs, each address of the name in turn. The wait is looked
// at a few times a second, so a stop given meanwhile ends it at once.
SocketConnect connectSocket(const QByteArray& host, quint16 port, qint64 timeoutMs,
                            const ImapCancel* cancel);

void closeSocket(int fd);
// Ends both directions of a socket another thread reads or writes: its wait wakes at once.
void shutDownSocket(int fd);

// Shuts the socket down once `ms` pass before it is dropped: a bound on the whole of a wait inside
// a library that only bounds each read of it (the TLS handshake), which a peer sending a byte now
// and then would otherwise stretch for ever.
class SocketDeadline {
public:
    SocketDeadline(int fd, qint64 ms);
    ~SocketDeadline();
    SocketDeadline(const SocketDeadline&) = delete;
    SocketDeadline& operator=(const SocketDeadline&) = delete;

    bool expired();

private:
    std::mutex m_mutex;
    std::condition_variable m_dropped;
    bool m_done = false;
    bool m_expired = false;
    std::thread m_watch;
};
