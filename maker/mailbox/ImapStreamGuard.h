#pragma once

#include "maker/mailbox/ImapResponseBound.h"

#include <QDeadlineTimer>

#include <libetpan/libetpan.h>

class ImapCancel;

// What the guard saw of the connection under it.
struct StreamWatch {
    StreamWatch(qint64 maxLine, qint64 maxLiteral) : bound(maxLine, maxLiteral) {}

    ImapResponseBound bound;
    ImapResponseBound::Verdict broken = ImapResponseBound::Verdict::Fine;
    bool timedOut = false;
    bool ended = false;     // the server closed the connection, or reading failed
    bool cancelled = false; // the connection was ended at the maker's word
    qint64 timeoutMs = 0;   // for each read
    QDeadlineTimer answerDeadline{QDeadlineTimer::Forever}; // for the whole answer in progress
    const ImapCancel* cancel = nullptr;

    // Whether the maker has cancelled, as far as this connection has seen.
    bool stopped();
};

// A stream driver over `inner` (a socket or a TLS stream): every byte the server sends passes
// the watch's bound before libetpan parses it, no read waits past the time limit of the answer it
// belongs to, and a read that fails after its whole time limit is told apart from a connection
// that ended. Freeing the result frees `inner`; `watch` outlives both.
mailstream_low* guardedStream(mailstream_low* inner, StreamWatch* watch, time_t timeout);
