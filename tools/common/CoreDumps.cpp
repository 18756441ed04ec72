/*
 * Clears the process's dumpable flag on Linux; does nothing on other systems.
 */
#include "tools/common/CoreDumps.h"

#ifdef __linux__
#include <sys/prctl.h>
#endif

void keepOutOfCoreDumps() {
#ifdef __linux__
    prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
#endif
}
