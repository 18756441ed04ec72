#include "settings/OutsideText.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace {

const QString ellipsis = u"…"_s;

// The characters a display or a terminal obeys instead of showing. All lie in the Basic
// Multilingual Plane, so a UTF-16 unit is enough to tell them.
bool isControl(char16_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069) || c == 0x2028 || c == 0x2029;
}

void appendVisible(QString& out, char16_t c) {
    if (c < 0x20)
        out += QChar(char16_t(0x2400 + c)); // Control Pictures: ␀ … ␟
    else if (c == 0x7F)
        out += QChar(char16_t(0x2421)); // ␡
    else if (c <= 0x9F)
        out += u"\\x%1"_s.arg(uint(c), 2, 16, QChar(u'0'));
    else
        out += u"\\u%1"_s.arg(uint(c), 4, 16, QChar(u'0'));
}

// The length of the first `longest` code points of `text`.
qsizetype firstPoints(QStringView text, qsizetype longest) {
    qsizetype end = 0;
    for (qsizetype points = 0; end < text.size() && points < longest; ++points) {
        const bool pair =
            text[end].isHighSurrogate() && end + 1 < text.size() && text[end + 1].isLowSurrogate();
        end += pair ? 2 : 1;
    }
    return end;
}

} // namespace

QString visibleControls(QStringView text, LineBreaks breaks) {
    qsizetype first = 0;
    while (first < text.size() && !isControl(text[first].unicode()))
        ++first;
    if (first == text.size())
        return text.toString();
    const bool kept = breaks == LineBreaks::Kept;
    QString out;
    out.reserve(text.size() + 16);
    out += text.first(first);
    for (qsizetype i = first; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (!isControl(c))
            out += QChar(c);
        else if (kept && (c == u'\n' || c == u'\t'))
            out += QChar(c);
        else if (!(kept && c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n'))
            appendVisible(out, c);
    }
    return out;
}

QString boundedText(QStringView text, qsizetype longest) {
    const qsizetype end = firstPoints(text, longest);
    if (end == text.size())
        return text.toString();
    return text.first(end).toString() + ellipsis;
}

QString outsideText(QStringView text) {
    return shownLine(text, 80);
}

QString outsideText(QByteArrayView text) {
    // 1024 bytes exceed the 80 shown, so a longer name still ends in "…".
    return outsideText(QString::fromLatin1(text.first(qMin<qsizetype>(text.size(), 1024))));
}

QString shownLine(QStringView text, qsizetype longest) {
    return visibleControls(boundedText(text, longest), LineBreaks::Shown);
}

QString shownLines(QStringView text, int lines, qsizetype longest) {
    QStringList shown;
    qsizetype start = 0;
    while (start < text.size() && shown.size() < lines) {
        qsizetype end = text.indexOf(u'\n', start);
        if (end < 0)
            end = text.size();
        QStringView line = text.sliced(start, end - start);
        if (line.endsWith(u'\r'))
            line.chop(1);
        shown << visibleControls(boundedText(line, longest), LineBreaks::Kept);
        start = end + 1;
    }
    if (start < text.size())
        shown << ellipsis;
    return shown.join(u'\n');
}

QString toolTipText(QStringView text) {
    if (text.isEmpty())
        return {};
    // A paragraph tag makes Qt read the tooltip as rich text, whose every character is escaped:
    // what shows is the text itself, its line breaks and runs of spaces included.
    return u"<p style='white-space:pre-wrap'>"_s + shownLines(text, 8, 160).toHtmlEscaped() +
           u"</p>"_s;
}
