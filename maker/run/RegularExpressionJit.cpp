/*
 * Sets one environment variable in MinGW builds, leaving a value already there alone.
 */
#include "maker/run/RegularExpressionJit.h"

#include <QByteArray>
#include <QtGlobal>

void avoidRegularExpressionJitStacks() {
#if defined(Q_OS_WIN) && defined(Q_CC_MINGW)
    if (!qEnvironmentVariableIsSet("QT_ENABLE_REGEXP_JIT"))
        qputenv("QT_ENABLE_REGEXP_JIT", QByteArrayLiteral("0"));
#endif
}
