#pragma once

#include <atomic>
#include <functional>
#include <mutex>

// A stop for a reading of the mailbox, given from any thread (the window's cancel and close, the
// collect tool's signals): the session's connection is ended at once, so that a read waiting for
// a silent or trickling server wakes now rather than at its time limit. What was stored stays.
class ImapCancel {
public:
    // Any thread, any number of times.
    void cancel();
    bool cancelled() const { return m_cancelled.load(); }

    // For the session: `end` ends its connection from another thread. It runs at once when the
    // stop came already, and until release() at the stop; never after release() returns.
    void hold(std::function<void()> end);
    void release();

private:
    std::atomic<bool> m_cancelled = false;
    std::mutex m_mutex;
    std::function<void()> m_end;
};
