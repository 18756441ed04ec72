/*
 * Shortens outside text for messages; the byte form goes through the QStringView one.
 */
#include "settings/OutsideText.h"

using namespace Qt::StringLiterals;

QString outsideText(QStringView text) {
    constexpr qsizetype longest = 80;
    qsizetype end = 0;
    for (qsizetype points = 0; end < text.size() && points < longest; ++points) {
        // An unpaired surrogate counts as one point.
        const bool pair =
            text[end].isHighSurrogate() && end + 1 < text.size() && text[end + 1].isLowSurrogate();
        end += pair ? 2 : 1;
    }
    if (end == text.size())
        return text.toString();
    return text.first(end).toString() + u"…"_s;
}

QString outsideText(QByteArrayView text) {
    // 1024 bytes exceed the 80 shown, so a longer name still ends in "…".
    return outsideText(QString::fromLatin1(text.first(qMin<qsizetype>(text.size(), 1024))));
}
