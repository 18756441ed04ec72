// mailbox.ini as any bytes, loaded as the collect tool does it. A file the loader calls usable
// must hold a host and a user name and values within range. The folder it names, spelt for IMAP,
// must be printable ASCII that spells the folder back.

#include "FuzzCheck.h"

#include "maker/mailbox/ImapFolderName.h"
#include "maker/mailbox/MailboxSettings.h"

#include <cstddef>
#include <cstdint>

using namespace Qt::StringLiterals;

namespace {

// Modified UTF-7 back to text (RFC 3501 5.1.3), as a server reads it.
QString folderFromImap(const QByteArray& name) {
    QString folder;
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (name.at(i) != '&') {
            folder += QLatin1Char(name.at(i));
            continue;
        }
        const qsizetype end = name.indexOf('-', i);
        require(end > i, "a shift without its end");
        if (end == i + 1) {
            folder += u'&';
        } else {
            const QByteArray utf16 =
                QByteArray::fromBase64(name.mid(i + 1, end - i - 1).replace(',', '/'));
            require(utf16.size() % 2 == 0, "half a UTF-16 unit");
            for (qsizetype k = 0; k < utf16.size(); k += 2)
                folder += QChar(char16_t((uchar(utf16.at(k)) << 8) | uchar(utf16.at(k + 1))));
        }
        i = end;
    }
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const MailboxSettingsLoad load = loadMailboxSettings(writeScratchFile(u"mailbox.ini"_s, input));
    const MailboxSettings& s = load.settings;
    if (load.problem.isEmpty()) {
        require(!s.host.isEmpty() && !s.userName.isEmpty() && !s.folder.isEmpty(),
                "a usable mailbox.ini lacks a value");
        require(s.port >= 1 && s.port <= 65535, "a usable mailbox.ini has a port out of range");
        require(s.timeoutSeconds >= 1 && s.timeoutSeconds <= 3600,
                "a usable mailbox.ini has a time limit out of range");
    }
    const QByteArray imap = imapFolderName(s.folder);
    for (const char c : imap)
        require(c >= 0x20 && c <= 0x7e, "a folder name spelt with a byte outside printable ASCII");
    if (folderFromImap(imap) != s.folder)
        propertyViolated(u"the folder [%1] spelt %2 reads back as [%3]"_s.arg(
            s.folder, QString::fromLatin1(imap), folderFromImap(imap)));
    return 0;
}
