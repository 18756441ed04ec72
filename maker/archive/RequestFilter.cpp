#include "maker/archive/RequestFilter.h"

#include "maker/archive/ArchiveColumns.h"
#include "maker/archive/RequestArchive.h"
#include "maker/archive/SearchFunction.h"

#include <QRegularExpression>
#include <QTime>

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

} // namespace

FilterSql filterSql(const RequestFilter& filter) {
    FilterSql sql;
    // The words, as a condition over the search index: a word of three characters or more is a
    // phrase of its trigrams, which the index answers from its lists alone; a shorter one has no
    // trigram, and the index's text is read for it (only where the longer words matched).
    // Row by row, a phrase is tested by search_has() (the index's own folding of letters), a
    // shorter word as above.
    QStringList phrases;
    QByteArrayList searched;
    QByteArrayList rowTests;
    QStringList shortWords;
    for (const QString& word :
         filter.search.split(QRegularExpression(u"\\s+"_s), Qt::SkipEmptyParts)) {
        if (word.toUcs4().size() >= 3) {
            phrases << u'"' + QString(word).replace(u'"', u"\"\""_s) + u'"';
            rowTests << QByteArray(searchHasFunction) + "(text, ?)";
            sql.rowSearchValues << word;
        } else {
            searched << "instr(text, ?) > 0";
            shortWords << asciiLower(word);
        }
    }
    sql.searchValues = shortWords;
    if (!phrases.isEmpty()) {
        searched.prepend("request_search MATCH ?");
        sql.searchValues.prepend(phrases.join(u" AND "_s));
    }
    sql.search = searched.join(" AND ");
    sql.hasPhrases = !phrases.isEmpty();
    // The short words first: instr() costs less than a phrase's test.
    for (qsizetype i = 0; i < shortWords.size(); ++i)
        rowTests.prepend("instr(text, ?) > 0");
    sql.rowSearchValues = shortWords + sql.rowSearchValues;
    sql.rowSearch = rowTests.join(" AND ");

    QByteArrayList parts{"kind = " + QByteArray::number(int(MailReading::Kind::Request))};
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
        narrow("cbb_Region1 = ?", filter.province);
    if (!filter.model.isEmpty())
        narrow("cbb_Model = ?", filter.model);
    sql.condition = parts.join(" AND ");
    return sql;
}
