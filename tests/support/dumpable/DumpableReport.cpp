// Preloaded (LD_PRELOAD) into a program a test starts: writes what prctl(PR_GET_DUMPABLE) says
// there, "0" or "1", into the file named by SAMPLE_DUMPABLE_REPORT as the program ends, by
// itself or by SIGTERM.

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

const char* reportPath = nullptr;

void report() {
    if (!reportPath)
        return;
    const int file = open(reportPath, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (file < 0)
        return;
    const char said = prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) == 0 ? '0' : '1';
    if (write(file, &said, 1) != 1)
        unlink(reportPath);
    close(file);
}

void reportAndEnd(int) {
    report();
    _exit(0);
}

[[gnu::constructor]] void start() {
    reportPath = std::getenv("SAMPLE_DUMPABLE_REPORT");
    std::signal(SIGTERM, reportAndEnd);
}

[[gnu::destructor]] void end() {
    report();
}

} // namespace
