/*
 * Turns a request to end the program into a cancel call while an InterruptSignals object lives,
 * and remembers that it came. On Windows the console handler does both through two global
 * pointers; elsewhere the signal handler only writes a byte to a pipe, and a thread started by the
 * constructor reads it and cancels. The globals serve one object, so two must not live at once.
 */
#include "tools/collect/InterruptSignals.h"

#include "maker/mailbox/ImapCancel.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <csignal>
#include <unistd.h>
#endif

namespace {

#ifdef _WIN32
ImapCancel* activeCancel = nullptr;
std::atomic<bool>* activeReceived = nullptr;

BOOL WINAPI onConsoleEvent(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT)
        return FALSE;
    // Runs in a thread of its own: the cancel may take its lock.
    activeReceived->store(true);
    activeCancel->cancel();
    return TRUE;
}
#else
int writeEnd = -1;
constexpr char signalled = 's';
constexpr char finished = 'f';
struct sigaction previousInt;
struct sigaction previousTerm;

// A signal handler may call only async-signal-safe functions; write is one, taking a lock is not.
void onSignal(int) {
    const char byte = signalled;
    [[maybe_unused]] const ssize_t written = write(writeEnd, &byte, 1);
}
#endif

} // namespace

InterruptSignals::InterruptSignals(ImapCancel& cancel) : m_cancel(cancel) {
#ifdef _WIN32
    activeCancel = &m_cancel;
    activeReceived = &m_received;
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
#else
    // Without a pipe no handler is installed, and the thread that was never started tells the
    // destructor there is nothing to undo.
    if (pipe(m_pipe) != 0)
        return;
    writeEnd = m_pipe[1];
    m_watcher = std::thread([this] {
        char byte = 0;
        while (read(m_pipe[0], &byte, 1) == 1 && byte == signalled) {
            m_received = true;
            m_cancel.cancel();
        }
    });
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // The first signal is ours; the next one finds the usual action again.
    action.sa_flags = SA_RESETHAND | SA_RESTART;
    sigaction(SIGINT, &action, &previousInt);
    sigaction(SIGTERM, &action, &previousTerm);
#endif
}

InterruptSignals::~InterruptSignals() {
#ifdef _WIN32
    SetConsoleCtrlHandler(onConsoleEvent, FALSE);
    activeCancel = nullptr;
    activeReceived = nullptr;
#else
    if (!m_watcher.joinable())
        return;
    // The old handlers return first, so later signals no longer use the pipe. The finished byte
    // then ends the thread's loop, and the pipe is closed only after the join.
    sigaction(SIGINT, &previousInt, nullptr);
    sigaction(SIGTERM, &previousTerm, nullptr);
    const char byte = finished;
    [[maybe_unused]] const ssize_t written = write(m_pipe[1], &byte, 1);
    m_watcher.join();
    writeEnd = -1;
    close(m_pipe[0]);
    close(m_pipe[1]);
#endif
}
