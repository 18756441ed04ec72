#include "maker/mailbox/ImapStreamGuard.h"

#include "maker/mailbox/ImapCancel.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cstdlib>

namespace {

// The driver's own data: the stream under it and what it saw of it.
struct Guard {
    mailstream_low* inner;
    StreamWatch* watch;
};

Guard* guardOf(mailstream_low* low) {
    return static_cast<Guard*>(low->data);
}

ssize_t guardRead(mailstream_low* low, void* buffer, size_t count) {
    Guard* guard = guardOf(low);
    StreamWatch& watch = *guard->watch;
    if (watch.broken != ImapResponseBound::Verdict::Fine || watch.stopped())
        return -1;
    // A server that sends a byte now and then never lets a read's own limit pass: the answer's
    // limit shortens each wait. libetpan waits whole seconds.
    const qint64 left = watch.answerDeadline.remainingTime();
    if (left == 0) {
        watch.timedOut = true;
        return -1;
    }
    const qint64 waitMs = left < 0 ? watch.timeoutMs : std::min(watch.timeoutMs, left);
    mailstream_low_set_timeout(guard->inner, time_t((waitMs + 999) / 1000));
    QElapsedTimer waited;
    waited.start();
    const ssize_t read = mailstream_low_read(guard->inner, buffer, count);
    if (read <= 0) {
        if (watch.stopped())
            return -1;
        // libetpan gives -1 both for its time limit and for a failed read. The end of the
        // connection is -1 as well: in the middle of a literal, libetpan would take 0 for
        // "nothing yet" and ask again for ever.
        watch.timedOut =
            read < 0 && (waited.elapsed() >= waitMs - 100 || watch.answerDeadline.hasExpired());
        watch.ended = !watch.timedOut;
        return -1;
    }
    std::size_t accepted = 0;
    watch.broken = watch.bound.feed(static_cast<const char*>(buffer), std::size_t(read), &accepted);
    if (watch.broken == ImapResponseBound::Verdict::Fine)
        return read;
    // What came before the fault goes on; the next read reports it.
    return accepted > 0 ? ssize_t(accepted) : -1;
}

ssize_t guardWrite(mailstream_low* low, const void* buffer, size_t count) {
    return mailstream_low_write(guardOf(low)->inner, buffer, count);
}

int guardClose(mailstream_low* low) {
    return mailstream_low_close(guardOf(low)->inner);
}

int guardFd(mailstream_low* low) {
    return mailstream_low_get_fd(guardOf(low)->inner);
}

void guardFree(mailstream_low* low) {
    Guard* guard = guardOf(low);
    mailstream_low_free(guard->inner);
    delete guard;
    free(low); // allocated by mailstream_low_new
}

void guardCancel(mailstream_low* low) {
    mailstream_low_cancel(guardOf(low)->inner);
}

struct mailstream_cancel* guardGetCancel(mailstream_low* low) {
    return mailstream_low_get_cancel(guardOf(low)->inner);
}

carray* guardCertificates(mailstream_low* low) {
    return mailstream_low_get_certificate_chain(guardOf(low)->inner);
}

mailstream_low_driver guardDriver = {
    guardRead,      guardWrite,        guardClose, guardFd, guardFree, guardCancel,
    guardGetCancel, guardCertificates, nullptr,    nullptr, nullptr,
};

} // namespace

bool StreamWatch::stopped() {
    if (cancel && cancel->cancelled())
        cancelled = true;
    return cancelled;
}

mailstream_low* guardedStream(mailstream_low* inner, StreamWatch* watch, time_t timeout) {
    mailstream_low_set_timeout(inner, timeout);
    mailstream_low* low = mailstream_low_new(new Guard{inner, watch}, &guardDriver);
    mailstream_low_set_timeout(low, timeout);
    return low;
}
