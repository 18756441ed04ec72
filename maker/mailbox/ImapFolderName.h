#pragma once

#include <QByteArray>
#include <QString>

// A folder name as IMAP spells it (modified UTF-7, RFC 3501 5.1.3): "INBOX" stays as it is,
// "样品申请" becomes "&aDdUwXUzi,c-".
QByteArray imapFolderName(const QString& folder);
