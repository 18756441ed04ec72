/*
 * Words a mail's origin, choosing the form by whether a mailbox is set.
 */
#include "maker/archive/ReceivedRequest.h"

#include <QDir>

using namespace Qt::StringLiterals;

QString MailOrigin::text() const {
    if (mailbox.isEmpty())
        return QDir::toNativeSeparators(file);
    return u"%1/%2 UID %3"_s.arg(mailbox, folder).arg(uid);
}
