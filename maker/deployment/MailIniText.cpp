/*
 * Edits and reads mail.ini as bytes, line by line, so that what is not being changed can be
 * written back exactly. The functions set a possible byte-order mark aside, split the rest into
 * lines that keep their own endings, and track whether the current line lies in the wanted
 * section. withMailIniValues() changes values in place and then inserts the missing keys,
 * plainMailIniValue() looks up one value, and withCommentsReplaced() works on whole runs of
 * comment lines. None of them keeps any state between calls.
 */
#include "maker/deployment/MailIniText.h"

#include "mail/MailSettingsFile.h"

#include <algorithm>
#include <optional>

namespace {

// Compared byte for byte, so a header in other letter case is another section.
constexpr QByteArrayView section = "MailSettings";
constexpr QByteArrayView byteOrderMark = "\xEF\xBB\xBF";

// Text and end put together give the input's bytes back, which is what keeps mixed line endings
// intact.
struct Line {
    QByteArray text;
    QByteArray end; // "\n", "\r\n", or nothing on a last line without one
};

// "a\r\nb" gives {"a", "\r\n"} and {"b", ""}. A break at the very end adds no empty line after it,
// and empty input gives no lines.
QList<Line> splitLines(const QByteArray& bytes) {
    QList<Line> lines;
    qsizetype start = 0;
    while (start < bytes.size()) {
        const qsizetype newline = bytes.indexOf('\n', start);
        if (newline < 0) {
            lines.append({bytes.mid(start), {}});
            break;
        }
        // The test against `start` keeps an empty line from looking at a byte before its own
        // beginning.
        const bool crlf = newline > start && bytes.at(newline - 1) == '\r';
        const qsizetype textEnd = crlf ? newline - 1 : newline;
        lines.append({bytes.mid(start, textEnd - start), crlf ? "\r\n" : "\n"});
        start = newline + 1;
    }
    return lines;
}

bool isSpace(char c) {
    return c == ' ' || c == '\t';
}

// "[name]" with its name; nullopt for any other line.
std::optional<QByteArray> sectionName(QByteArrayView text) {
    // Spaces outside and inside the brackets do not count: " [ MailSettings ] " gives
    // "MailSettings", and "[]" gives an empty name, which is still a header.
    text = text.trimmed();
    if (!text.startsWith('[') || !text.endsWith(']'))
        return std::nullopt;
    return text.sliced(1, text.size() - 2).trimmed().toByteArray();
}

// Counts a blank line as a comment too, unlike isCommentLine in withCommentsReplaced().
bool isComment(QByteArrayView text) {
    text = text.trimmed();
    return text.isEmpty() || text.startsWith(';') || text.startsWith('#');
}

// Where the comment after a value begins: the first ';' outside double quotes (the reader ends
// an unquoted value there); the text's size when there is none.
qsizetype commentStart(QByteArrayView text, qsizetype from) {
    bool quoted = false;
    for (qsizetype i = from; i < text.size(); ++i) {
        const char c = text.at(i);
        // Inside quotes a backslash takes the next character with it, so an escaped quote does not
        // end the quoted part and a ';' after it still belongs to the value.
        if (quoted && c == '\\')
            ++i;
        else if (c == '"')
            quoted = !quoted;
        else if (!quoted && c == ';')
            return i;
    }
    return text.size();
}

// The line with its value replaced; the key as written, the spaces around the value and the
// comment after it kept.
QByteArray replacedValue(const QByteArray& text, qsizetype equals, const QByteArray& value) {
    // Setting 465 in "port = 25  ; note": `first` stops at the 2 and `last` just behind the 5, so
    // "port = " and "  ; note" stay and the result is "port = 465  ; note". Without a comment, the
    // spaces after the old value are dropped.
    const qsizetype valueStart = equals + 1;
    const qsizetype comment = commentStart(text, valueStart);
    qsizetype first = valueStart;
    while (first < comment && isSpace(text.at(first)))
        ++first;
    // "port= ; note" becomes "port=465 ; note".
    if (first == comment) // no value before the comment: its spaces stay in front of the comment
        return text.left(valueStart) + value + text.mid(valueStart);
    qsizetype last = comment;
    while (last > first && isSpace(text.at(last - 1)))
        --last;
    return text.left(first) + value + (comment < text.size() ? text.mid(last) : QByteArray());
}

} // namespace

QByteArray withMailIniValues(const QByteArray& ini, const QList<MailIniValue>& values) {
    const bool marked = ini.startsWith(byteOrderMark.toByteArray());
    const QList<Line> lines = splitLines(marked ? ini.sliced(byteOrderMark.size()) : ini);
    // For added lines only; existing ones keep their own ends. A single "\r\n" anywhere in the
    // file is enough to choose it.
    const QByteArray newLine = ini.contains("\r\n") ? "\r\n" : "\n";

    QList<Line> out;
    // One flag per entry of `values`; those still false after the loop are the missing keys.
    QList<bool> done(values.size(), false);
    bool inSection = false;
    bool inFirstSection = false;
    bool sectionSeen = false;
    qsizetype insertAt = -1; // after the first section's header or its last key
    for (Line line : lines) {
        if (const std::optional<QByteArray> name = sectionName(line.text)) {
            inSection = *name == section;
            // Has to be worked out before sectionSeen is updated. When the section appears twice,
            // keys in the second one are still set, but new keys go into the first.
            inFirstSection = inSection && !sectionSeen;
            sectionSeen = sectionSeen || inSection;
            out.append(line);
            if (inFirstSection)
                insertAt = out.size();
            continue;
        }
        const qsizetype equals = line.text.indexOf('=');
        // With '=' at position 0 there is no key, so such a line is passed through like other
        // text.
        if (inSection && !isComment(line.text) && equals > 0) {
            const QByteArray key = line.text.left(equals).trimmed();
            // Equals values.size() when the key is not among those to set; the line then stays as
            // it is.
            const qsizetype v = std::distance(
                values.begin(), std::find_if(values.begin(), values.end(),
                                             [&](const MailIniValue& x) { return x.name == key; }));
            if (v < values.size()) {
                if (done.at(v))
                    continue; // the reader would take one of the two: only the new value stays
                line.text =
                    replacedValue(line.text, equals, mailIniValue(values.at(v).value).toUtf8());
                done[v] = true;
            }
            out.append(line);
            // Unknown keys move the point as well, while comments and blank lines do not: in
            // "host=a" followed by "; note", a new key lands between the two.
            if (inFirstSection)
                insertAt = out.size();
            continue;
        }
        out.append(line);
    }

    QList<Line> missing;
    for (qsizetype v = 0; v < values.size(); ++v) {
        if (!done.at(v))
            missing.append(
                {values.at(v).name + '=' + mailIniValue(values.at(v).value).toUtf8(), newLine});
    }
    // The section was not found. The header is put before the keys, then a blank line before the
    // header if the text above does not already end with one.
    if (insertAt < 0 && !missing.isEmpty()) {
        missing.prepend({'[' + section.toByteArray() + ']', newLine});
        if (!out.isEmpty() && !out.last().text.trimmed().isEmpty())
            missing.prepend({{}, newLine});
        insertAt = out.size();
    }
    // A last line without a break needs one first, or "host=a" and "port=25" would run together as
    // "host=aport=25".
    if (!missing.isEmpty() && insertAt > 0 && out.at(insertAt - 1).end.isEmpty())
        out[insertAt - 1].end = newLine;
    for (qsizetype i = 0; i < missing.size(); ++i)
        out.insert(insertAt + i, missing.at(i));

    QByteArray result = marked ? byteOrderMark.toByteArray() : QByteArray();
    for (const Line& line : out)
        result += line.text + line.end;
    return result;
}

QString plainMailIniValue(const QByteArray& ini, QByteArrayView name) {
    bool inSection = false;
    for (const Line& line :
         splitLines(ini.startsWith(byteOrderMark.toByteArray()) ? ini.sliced(byteOrderMark.size())
                                                                : ini)) {
        if (const std::optional<QByteArray> found = sectionName(line.text)) {
            inSection = *found == section;
            continue;
        }
        const qsizetype equals = line.text.indexOf('=');
        if (!inSection || isComment(line.text) || equals <= 0 ||
            line.text.left(equals).trimmed() != name)
            continue;
        // In "key=abc ; x" the '=' is at 3 and the ';' at 8, so 4 bytes are taken, "abc ", and
        // trimmed to "abc". The first matching line decides.
        QByteArray value =
            line.text.mid(equals + 1, commentStart(line.text, equals + 1) - equals - 1).trimmed();
        // The size test keeps a lone quote from counting as both the opening and the closing one.
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.sliced(1, value.size() - 2);
        return QString::fromUtf8(value);
    }
    return {};
}

QByteArray withCommentsReplaced(const QByteArray& ini, const QStringList& stale,
                                const QByteArrayList& comment) {
    const bool marked = ini.startsWith(byteOrderMark.toByteArray());
    const QList<Line> lines = splitLines(marked ? ini.sliced(byteOrderMark.size()) : ini);
    const QByteArray newLine = ini.contains("\r\n") ? "\r\n" : "\n";
    // A blank line is no comment line here, so it ends a run and is itself kept.
    const auto isCommentLine = [](const Line& line) {
        const QByteArray text = line.text.trimmed();
        return text.startsWith(';') || text.startsWith('#');
    };
    // An empty value has to be skipped: contains() finds the empty string in any text, and every
    // comment would count as stale.
    const auto names = [&](const Line& line) {
        const QString text = QString::fromUtf8(line.text);
        return std::ranges::any_of(
            stale, [&](const QString& value) { return !value.isEmpty() && text.contains(value); });
    };

    QByteArray result = marked ? byteOrderMark.toByteArray() : QByteArray();
    bool replaced = false;
    for (qsizetype i = 0; i < lines.size();) {
        if (!isCommentLine(lines.at(i))) {
            result += lines.at(i).text + lines.at(i).end;
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < lines.size() && isCommentLine(lines.at(end)))
            ++end;
        // A run is kept or dropped as a whole: if one of its three lines names an old value, all
        // three go, since the others may belong to the same note.
        const QList<Line> run = lines.mid(i, end - i);
        if (!std::ranges::any_of(run, names)) {
            for (const Line& line : run)
                result += line.text + line.end;
        } else if (!replaced) {
            for (const QByteArray& text : comment)
                result += text + newLine;
            replaced = true;
        }
        i = end;
    }
    return result;
}
