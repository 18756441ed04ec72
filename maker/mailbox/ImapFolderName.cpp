/*
 * Copies printable ASCII and gathers each run of other characters into one base64 section, written
 * out before the next ASCII character and at the end so that the order holds.
 */
#include "maker/mailbox/ImapFolderName.h"

#include <utility>

QByteArray imapFolderName(const QString& folder) {
    QByteArray name;
    QString wide; // characters waiting to be written in modified base64
    auto flush = [&] {
        if (wide.isEmpty())
            return;
        QByteArray utf16;
        for (const QChar c : std::as_const(wide)) {
            // High byte first: 样 (U+6837) gives 0x68, 0x37.
            utf16.append(char(c.unicode() >> 8));
            utf16.append(char(c.unicode() & 0xff));
        }
        name += '&' + utf16.toBase64(QByteArray::OmitTrailingEquals).replace('/', ',') + '-';
        wide.clear();
    };
    for (const QChar c : folder) {
        if (c.unicode() >= 0x20 && c.unicode() <= 0x7e) {
            flush();
            name += c == u'&' ? QByteArray("&-") : QByteArray(1, char(c.unicode()));
        } else {
            wide += c;
        }
    }
    flush();
    return name;
}
