/*
 * Asks the C runtime about the stream's descriptor; a nonzero answer becomes true.
 */
#include "maker/mailbox/Terminal.h"

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

bool isTerminal(std::FILE* stream) {
#ifdef _WIN32
    return _isatty(_fileno(stream));
#else
    return isatty(fileno(stream));
#endif
}
