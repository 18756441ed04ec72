#pragma once

#include <QByteArray>
#include <QByteArrayList>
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

// The value of `name` in [MailSettings] as written, without the comment after it or the quotes
// around it; empty when there is none. For the values the desk writes (hexadecimal, letters and
// digits), which need no escapes.
QString plainMailIniValue(const QByteArray& ini, QByteArrayView name);

// The bytes of a mail.ini whose comments no longer spell out any of `stale` (the values of an
// account being replaced): the first run of comment lines that names one is replaced by
// `comment` (lines without their line breaks), any later run that names one goes. Every other
// line stays as it was, line endings included.
QByteArray withCommentsReplaced(const QByteArray& ini, const QStringList& stale,
                                const QByteArrayList& comment);
