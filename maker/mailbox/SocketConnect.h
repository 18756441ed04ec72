#pragma once

#include <QByteArray>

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
