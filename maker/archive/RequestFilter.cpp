#include "maker/archive/RequestFilter.h"

#include "maker/archive/ArchiveColumns.h"
#include "maker/archive/ReceivedRequest.h"
#include "maker/archive/SearchFunction.h"
#include "maker/archive/WaitingTime.h"

#include <QRegularExpression>
#include <QSet>
#include <QTime>

#include <algorithm>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Letters as the search index holds them: SQLite's lower() changes ASCII letters only.
QString asciiLower(QString word) {
    for (QChar& c : word)
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + (u'a' - u'A'));
    return word;
}

QString dayStart(const QDate& day) {
    return dateText(QDateTime(day, QTime(0, 0)));
}

// A word that may be a part of a phone number: digits and dashes, a + only before the first.
bool phonePart(const QString& word, bool first) {
    static const QRegularExpression digits(u"^[0-9-]*[0-9][0-9-]*$"_s);
    static const QRegularExpression leading(u"^\\+[0-9-]*[0-9][0-9-]*$"_s);
    return digits.match(word).hasMatch() || (first && leading.match(word).hasMatch());
}

// What a search must find: each of these in a request, every word of one of its alternatives.
// A number typed in parts ("+86 135 1234 5678", "0086-135-1234-5678") is found as typed, or as
// its digits alone, as the index holds a phone number's.
using Term = std::vector<QStringList>;

std::vector<Term> searchTerms(const QString& search) {
    QStringList words;
    QSet<QString> keys; // a word typed twice is looked for once
    for (const QString& word : search.split(QRegularExpression(u"\\s+"_s), Qt::SkipEmptyParts)) {
        if (const QString key = asciiLower(word); !keys.contains(key)) {
            keys.insert(key);
            words << word;
        }
    }
    std::vector<Term> terms;
    for (qsizetype at = 0; at < words.size();) {
        qsizetype end = at;
        while (end < words.size() && phonePart(words.at(end), end == at))
            ++end;
        if (end == at) {
            terms.push_back({{words.at(at++)}});
            continue;
        }
        const QStringList typed = words.mid(at, end - at);
        Term term{typed};
        if (const QString digits = phoneDigits(typed.join(QString()));
            !digits.isEmpty() && typed != QStringList{digits})
            term.push_back({digits});
        terms.push_back(std::move(term));
        at = end;
    }
    return terms;
}

bool isPhrase(const QString& word) {
    return word.toUcs4().size() >= 3;
}

QString phrase(const QString& word) {
    return u'"' + QString(word).replace(u'"', u"\"\""_s) + u'"';
}

// The parts joined by `joint` in a balanced tree of parentheses: SQLite refuses an expression
// nested deeper than a thousand, which a chain of a few hundred words would reach.
QByteArray balanced(const QByteArrayList& parts, const QByteArray& joint) {
    if (parts.size() == 1)
        return parts.first();
    const qsizetype half = parts.size() / 2;
    return '(' + balanced(parts.mid(0, half), joint) + ' ' + joint + ' ' +
           balanced(parts.mid(half), joint) + ')';
}

// A term as a test of one row of the index (its `text`): a phrase by search_has() (the index's
// own folding of letters), a shorter word by instr() (the index holds no token of it).
QByteArray rowTest(const Term& term, QStringList& values) {
    QByteArrayList alternatives;
    for (const QStringList& words : term) {
        QByteArrayList tests;
        QStringList phrases;
        // The short words first: instr() costs less than a phrase's test.
        for (const QString& word : words) {
            if (isPhrase(word)) {
                phrases << word;
            } else {
                tests << "instr(text, ?) > 0";
                values << asciiLower(word);
            }
        }
        for (const QString& word : phrases) {
            tests << QByteArray(searchHasFunction) + "(text, ?)";
            values << word;
        }
        alternatives << balanced(tests, "AND");
    }
    return balanced(alternatives, "OR");
}

// The slice's parts over the mail table, its values appended to `values`.
QByteArray sliceCondition(const RequestSlice& slice, QStringList& values) {
    QByteArrayList parts;
    // Only a field of the form's table reaches the statement, by its column's own name.
    if (const RequestField* field = findRequestField(slice.field)) {
        QByteArrayList marks;
        for (const QString& value : slice.values) {
            marks << "?";
            values << value;
        }
        const QByteArray column = "coalesce(" + fieldColumn(*field) + ", '')";
        if (!marks.isEmpty())
            parts << column + (slice.otherValues ? " NOT IN (" : " IN (") + marks.join(", ") + ')';
        else if (!slice.otherValues)
            parts << "0";
    }
    if (slice.from.isValid()) {
        parts << "sent >= ?";
        values << dayStart(slice.from);
    }
    if (slice.to.isValid()) {
        parts << "sent < ?";
        values << dayStart(slice.to.addDays(1));
    }
    QByteArrayList work;
    if (!slice.states.isEmpty()) {
        QByteArrayList numbers;
        for (const RequestState state : slice.states)
            numbers << QByteArray::number(int(state));
        work << "state IN (" + numbers.join(", ") + ')';
    }
    // Whole seconds from the arrival, as the statistics count them.
    const QByteArray waited = "(CAST(strftime('%s', first_contact) AS INTEGER) - "
                              "CAST(strftime('%s', arrived) AS INTEGER))";
    if (slice.uncontacted)
        work << "first_contact IS NULL";
    if (slice.contactFrom || slice.contactTo)
        work << "first_contact IS NOT NULL";
    if (slice.contactFrom)
        work << waited + " >= " + QByteArray::number(*slice.contactFrom);
    if (slice.contactTo)
        work << waited + " < " + QByteArray::number(*slice.contactTo);
    if (!work.isEmpty())
        parts << "id IN (SELECT request_id FROM request_work WHERE " + work.join(" AND ") + ')';
    return parts.isEmpty() ? QByteArray("1") : '(' + parts.join(" AND ") + ')';
}

} // namespace

QString phoneDigits(const QString& text) {
    QString digits = QString(text).remove(u' ').remove(u'-');
    if (digits.startsWith(u"+86"_s))
        return digits.mid(3);
    if (digits.startsWith(u"0086"_s))
        return digits.mid(4);
    return digits.remove(u'+');
}

FilterSql filterSql(const RequestFilter& filter) {
    FilterSql sql;
    // The words, as a condition over the search index: a word of three characters or more is a
    // phrase of its trigrams, which the index answers from its lists alone; a shorter one has no
    // trigram, and the index's text is read for it (only where the longer words matched). A
    // term of alternatives is a query of the index when all its words are phrases, else read
    // from the text. Row by row, every term is tested by rowTest().
    QStringList phrases;
    QByteArrayList searched;
    QByteArrayList rowTests;
    std::vector<Term> terms = searchTerms(filter.search);
    // The short words first: instr() costs less than a phrase's test.
    std::stable_partition(terms.begin(), terms.end(), [](const Term& term) {
        return term.size() == 1 && term.front().size() == 1 && !isPhrase(term.front().front());
    });
    for (const Term& term : terms) {
        QStringList values;
        const QByteArray test = rowTest(term, values);
        rowTests << test;
        sql.rowSearchValues << values;
        const auto allPhrases = std::all_of(term.begin(), term.end(), [](const QStringList& words) {
            return std::all_of(words.begin(), words.end(), isPhrase);
        });
        if (term.size() == 1) {
            for (const QString& word : term.front()) {
                if (isPhrase(word)) {
                    phrases << phrase(word);
                } else {
                    searched << "instr(text, ?) > 0";
                    sql.searchValues << asciiLower(word);
                }
            }
        } else if (allPhrases) {
            QStringList alternatives;
            for (const QStringList& words : term) {
                QStringList quoted;
                for (const QString& word : words)
                    quoted << phrase(word);
                alternatives << u'(' + quoted.join(u" AND "_s) + u')';
            }
            phrases << u'(' + alternatives.join(u" OR "_s) + u')';
        } else {
            searched << test;
            sql.searchValues << values;
        }
    }
    if (!phrases.isEmpty()) {
        searched.prepend("request_search MATCH ?");
        sql.searchValues.prepend(phrases.join(u" AND "_s));
    }
    sql.search = searched.isEmpty() ? QByteArray() : balanced(searched, "AND");
    sql.hasPhrases = !phrases.isEmpty();
    sql.rowSearch = rowTests.isEmpty() ? QByteArray() : balanced(rowTests, "AND");

    QByteArrayList parts{"kind = " + QByteArray::number(int(ReceivedRequest::Kind::Request))};
    if (!sql.search.isEmpty()) {
        parts << "id IN (SELECT rowid FROM request_search WHERE " + sql.search + ')';
        sql.values << sql.searchValues;
    }
    sql.searchOnly = !sql.search.isEmpty();
    auto narrow = [&](const QByteArray& part, const QString& value) {
        parts << part;
        sql.values << value;
        sql.searchOnly = false;
    };
    if (filter.from.isValid())
        narrow("sent >= ?", dayStart(filter.from));
    if (filter.to.isValid())
        narrow("sent < ?", dayStart(filter.to.addDays(1)));
    if (!filter.province.isEmpty())
        narrow(fieldColumn(requestField(u"province")) + " = ?", filter.province);
    if (!filter.model.isEmpty())
        narrow(fieldColumn(requestField(u"model")) + " = ?", filter.model);
    // The maker's work, from the follow-up rows, each by an index of its own.
    const auto work = [](const QByteArray& condition) {
        return "id IN (SELECT request_id FROM request_work WHERE " + condition + ')';
    };
    if (!filter.states.isEmpty()) {
        QByteArrayList numbers; // the states' numbers, ours
        for (const RequestState state : filter.states)
            numbers << QByteArray::number(int(state));
        parts << work("state IN (" + numbers.join(", ") + ')');
        sql.searchOnly = false;
    }
    if (!filter.owner.isEmpty())
        narrow(work("owner = ?"), filter.owner);
    const QDateTime now = filter.now.isValid() ? filter.now : QDateTime::currentDateTimeUtc();
    if (filter.overdue)
        narrow(work("first_contact IS NULL AND arrived <= ?"),
               dateText(now.addSecs(-promisedSeconds)));
    if (filter.followUpDue)
        narrow(work("follow_up <= ?"), dayText(now.toLocalTime().date()));
    if (!filter.slice.isEmpty()) {
        parts << sliceCondition(filter.slice, sql.values);
        sql.searchOnly = false;
    }
    sql.condition = parts.join(" AND ");
    return sql;
}
