#include "desk/DeskUser.h"

#include <QtGlobal>

using namespace Qt::StringLiterals;

QString deskUserName() {
    // Windows names the user in USERNAME, Linux in USER.
    for (const char* variable : {"USERNAME", "USER"}) {
        const QString name = qEnvironmentVariable(variable).trimmed();
        if (!name.isEmpty())
            return name;
    }
    return u"本机用户"_s;
}
