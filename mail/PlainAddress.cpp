#include "mail/PlainAddress.h"

namespace {

// The longest address a mail path can carry (RFC 5321's 256 for the path, less the brackets).
constexpr qsizetype longestAddress = 254;

bool allowedInAddress(QChar c) {
    constexpr QStringView refused = u" ,<>\"();:\\[]";
    return c.unicode() > 0x20 && c.unicode() < 0x7f && !refused.contains(c);
}

// QString::trimmed() would take any Unicode space, the no-break space among them.
bool spaceAround(QChar c) {
    constexpr QStringView spaces = u" \t\n\v\f\r\u3000";
    return spaces.contains(c);
}

} // namespace

bool isPlainAddress(QStringView text) {
    if (text.size() > longestAddress || text.count(u'@') != 1)
        return false;
    const qsizetype at = text.indexOf(u'@');
    if (at == 0 || at == text.size() - 1)
        return false;
    for (const QChar c : text) {
        if (!allowedInAddress(c))
            return false;
    }
    return true;
}

QString plainAddressIn(QStringView typed) {
    while (!typed.isEmpty() && spaceAround(typed.front()))
        typed = typed.sliced(1);
    while (!typed.isEmpty() && spaceAround(typed.back()))
        typed.chop(1);
    return isPlainAddress(typed) ? typed.toString() : QString();
}
