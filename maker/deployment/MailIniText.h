#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// One value of mail.ini's [MailSettings], as the program reads it back (plain text).
struct MailIniValue {
    QByteArray name;
    QString value;
};

// The bytes of a mail.ini with every value of `values` set in [MailSettings], and nothing else
// changed: comments, blank lines, other sections, unknown keys, line endings, a byte-order mark and
// the comment after a value stay as they were. A value is written so that the program reads back
// exactly it (mailIniValue). A key written twice keeps its first line only, since the reader
// takes one of them; a missing key is added after the section's last key, a missing section at
// the end.
QByteArray withMailIniValues(const QByteArray& ini, const QList<MailIniValue>& values);
