#include "maker/deployment/PickListEntries.h"

#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

bool isControl(QChar c) {
    // The two separators have Unicode categories of their own, so the control category alone would
    // let them through.
    return c.category() == QChar::Other_Control || c == QChar::LineSeparator ||
           c == QChar::ParagraphSeparator;
}

// Why the normalized entry can never stand in a list; empty when it can.
QString ruleBroken(const QString& entry) {
    if (entry.isEmpty())
        return u"选项不能为空。"_s;
    if (entry.contains(u'|'))
        return u"选项“%1”里不能有“|”：config.xml 用它分隔各个选项。"_s.arg(entry);
    if (std::any_of(entry.begin(), entry.end(), isControl))
        return u"选项里不能有换行符、制表符等控制字符。"_s;
    return {};
}

QStringList pastedLines(const QString& text) {
    static const QRegularExpression lineBreaks(u"\\r\\n|[\\r\\n\\x{2028}\\x{2029}]"_s);
    return text.split(lineBreaks);
}

QString repeatedProblem(const QString& entry) {
    return u"列表里已经有“%1”。"_s.arg(entry);
}

} // namespace

QString normalizedEntry(const QString& text) {
    return text.trimmed();
}

QString entryProblem(const QString& text, const QStringList& others) {
    const QString entry = normalizedEntry(text);
    if (QString broken = ruleBroken(entry); !broken.isEmpty())
        return broken;
    if (others.contains(entry))
        return repeatedProblem(entry);
    return {};
}

QStringList entryProblems(const QStringList& entries) {
    // How often each entry stands in the list as it is written: the others hold an entry's
    // normalized text when the list does, but for the entry itself.
    QHash<QString, qsizetype> written;
    for (const QString& entry : entries)
        ++written[entry];
    QStringList problems;
    problems.reserve(entries.size());
    for (const QString& text : entries) {
        const QString entry = normalizedEntry(text);
        QString problem = ruleBroken(entry);
        if (problem.isEmpty() && written.value(entry) > (text == entry ? 1 : 0))
            problem = repeatedProblem(entry);
        problems << problem;
    }
    return problems;
}

PastedEntries pastedEntries(const QString& text, const QStringList& existing) {
    PastedEntries pasted;
    QStringList problems;
    const QStringList lines = pastedLines(text);
    QSet<QString> held(existing.begin(), existing.end());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        for (const QString& piece : lines.at(i).split(u'|')) {
            const QString entry = normalizedEntry(piece);
            if (entry.isEmpty())
                continue;
            if (const QString broken = ruleBroken(entry); !broken.isEmpty()) {
                problems << u"第 %1 行：%2"_s.arg(i + 1).arg(broken);
            } else if (held.contains(entry)) {
                ++pasted.repeated;
            } else {
                pasted.entries << entry;
                held.insert(entry);
            }
        }
    }
    if (!problems.isEmpty()) {
        constexpr qsizetype shown = 5;
        const qsizetype more = problems.size() - shown;
        problems = problems.first(std::min(shown, problems.size()));
        if (more > 0)
            problems << u"还有 %1 行也有问题。"_s.arg(more);
        pasted.problem = u"没有粘贴任何选项：\n"_s + problems.join(u'\n');
        pasted.entries.clear();
    } else if (pasted.entries.isEmpty() && pasted.repeated == 0) {
        pasted.problem = u"剪贴板里没有文字可以粘贴。"_s;
    }
    return pasted;
}

QStringList cleanedEntries(const QStringList& entries) {
    QStringList cleaned;
    QSet<QString> held;
    for (const QString& text : entries) {
        const QString entry = normalizedEntry(text);
        if (ruleBroken(entry).isEmpty() && !held.contains(entry)) {
            cleaned << entry;
            held.insert(entry);
        }
    }
    return cleaned;
}

QList<PastedColumn> pastedColumns(const QString& text) {
    QMap<int, QStringList> cellsByColumn;
    for (const QString& line : pastedLines(text)) {
        const QStringList cells = line.split(u'\t');
        for (int index = 0; index < int(cells.size()); ++index) {
            if (const QString cell = cells.at(index).trimmed(); !cell.isEmpty())
                cellsByColumn[index] << cell;
        }
    }
    QList<PastedColumn> columns;
    for (auto column = cellsByColumn.cbegin(); column != cellsByColumn.cend(); ++column)
        columns.append({column.key(), column.value()});
    return columns;
}

QString pastedColumnText(const QString& text, int index) {
    QStringList column;
    for (const QString& line : pastedLines(text))
        column << line.split(u'\t').value(index);
    return column.join(u'\n');
}
