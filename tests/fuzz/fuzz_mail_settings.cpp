// mail.ini as any bytes, loaded and deciphered as delivery does it. A file the loader calls usable
// must hold every value delivery needs, within range; deciphering must refuse exactly the texts
// that are not pairs of hexadecimal digits, and what it gives must encipher back to a text that
// deciphers the same. The key= line the maker's tool prints must load back as the same key.

#include "FuzzCheck.h"

#include "mail/MailSettingsFile.h"
#include "mail/UnEncryptString.h"
#include "maker/encipher/EncryptString.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

bool isHexDigit(QChar c) {
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
}

// Stored pairs after the start value: an odd length of five or more leaves its last digit unread,
// a length of three reads its third digit alone.
qsizetype characterCount(const QString& enciphered) {
    return std::max<qsizetype>(1, (enciphered.size() - 2) / 2);
}

bool decipherable(const QString& enciphered, const QString& key) {
    if (key.isEmpty() || enciphered.size() <= 2)
        return false;
    const qsizetype read = enciphered.size() % 2 == 1 && enciphered.size() >= 5
                               ? enciphered.size() - 1
                               : enciphered.size();
    return std::all_of(enciphered.begin(), enciphered.begin() + read, isHexDigit);
}

bool representable(const QString& text, char16_t lowest) {
    return std::all_of(text.begin(), text.end(),
                       [lowest](QChar c) { return c.unicode() >= lowest && c.unicode() <= 255; });
}

void checkDeciphering(const QString& enciphered, const QString& key, const QString& field) {
    QString plain;
    try {
        plain = UnEncryptString(enciphered, key);
    } catch (const std::runtime_error&) {
        if (decipherable(enciphered, key))
            propertyViolated(QStringLiteral("%1: a well-formed value was refused").arg(field));
        return;
    }
    if (!decipherable(enciphered, key))
        propertyViolated(QStringLiteral("%1: a malformed value was deciphered").arg(field));
    if (plain.size() != characterCount(enciphered))
        propertyViolated(QStringLiteral("%1: deciphered to %2 characters from %3 digits")
                             .arg(field)
                             .arg(plain.size())
                             .arg(enciphered.size()));
    // Texts of codes 1 to 255 are what the maker's tool can write; enciphered again with the
    // same start value they must come back unchanged.
    if (representable(plain, 1) && representable(key, 0)) {
        const int startValue = enciphered.left(2).toInt(nullptr, 16);
        if (UnEncryptString(EncryptString(plain, key, startValue), key) != plain)
            propertyViolated(
                QStringLiteral("%1: enciphered again, deciphers differently").arg(field));
    }
}

QString writeMailIni(const QByteArray& content) {
    writeScratchFile(u"mail.ini"_s, content);
    return scratchFolder();
}

// The key= line the maker's tool prints must load back as exactly that key, for every key the
// tool accepts: here the input's first bytes read as Latin-1.
void checkKeyLine(const QByteArray& input) {
    const QString key = QString::fromLatin1(input.left(40));
    try {
        checkEncipherKey(key);
    } catch (const EncipherError&) {
        return;
    }
    const QString line = u"key="_s + mailIniValue(key);
    const QString loaded =
        loadMailSettings(writeMailIni("[MailSettings]\n" + line.toUtf8() + "\n")).settings.key;
    if (loaded != key)
        propertyViolated(u"the line %1 loads as the key [%2]"_s.arg(line, loaded));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const MailSettingsLoad load = loadMailSettings(writeMailIni(input));
    const MailSettings& s = load.settings;
    if (load.problem.isEmpty()) {
        require(!s.host.isEmpty() && !s.userName.isEmpty() && !s.password.isEmpty() &&
                    !s.senderAddress.isEmpty() && !s.recipientAddress.isEmpty() && !s.key.isEmpty(),
                "a usable mail.ini lacks a value");
        require(s.port >= 1 && s.port <= 65535, "a usable mail.ini has a port out of range");
        require(s.timeoutSeconds >= 1 && s.timeoutSeconds <= 3600,
                "a usable mail.ini has a time limit out of range");
    }
    checkDeciphering(s.userName, s.key, u"userName"_s);
    checkDeciphering(s.password, s.key, u"password"_s);
    checkDeciphering(s.senderAddress, s.key, u"senderAddress"_s);
    checkKeyLine(input);
    return 0;
}
