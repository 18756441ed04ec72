#include "desk/DeskUser.h"

#include <QDir>
#include <QFileInfo>
#include <QtGlobal>

QString deskUserName() {
    for (const char* variable : {"USERNAME", "USER", "LOGNAME"}) {
        const QString name = qEnvironmentVariable(variable).trimmed();
        if (!name.isEmpty())
            return name;
    }
    // No variable names the user (a service's session): the home folder's name does.
    return QFileInfo(QDir::homePath()).fileName();
}
