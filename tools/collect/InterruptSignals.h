#pragma once

#include <atomic>
#include <thread>

class ImapCancel;

// While it lives, an interrupt (Ctrl+C, SIGINT, SIGTERM; Ctrl+C and Ctrl+Break on Windows) ends
// the reading of the mailbox through `cancel` rather than the process: the connection ends at
// once, what arrived is stored, and the run says so. A second one ends the process as usual.
class InterruptSignals {
public:
    explicit InterruptSignals(ImapCancel& cancel);
    ~InterruptSignals();
    InterruptSignals(const InterruptSignals&) = delete;
    InterruptSignals& operator=(const InterruptSignals&) = delete;

    bool received() const { return m_received.load(); }

private:
    ImapCancel& m_cancel;
    std::atomic<bool> m_received = false;
#ifndef _WIN32
    // A signal handler may do next to nothing: it writes a byte here, and this thread, which
    // may take a lock, gives the cancel.
    int m_pipe[2] = {-1, -1};
    std::thread m_watcher;
#endif
};
