#include "maker/RequestFilter.h"

#include "maker/ArchiveColumns.h"
#include "maker/RequestArchive.h"

#include <QRegularExpression>
#include <QTime>

using namespace Qt::StringLiterals;

namespace {

// Every column the table shows, as one text: one LIKE per word over it costs far less than one
// per column. The separator keeps a word from matching across two columns.
QByteArray searchedText() {
    QByteArray columns = "coalesce(sent, '') || char(31) || reply_address";
    for (const QByteArray& field : fieldColumns().split(','))
        columns += " || char(31) || " + field.trimmed();
    return '(' + columns + ')';
}

// A word as a LIKE pattern that matches it anywhere, its own % and _ taken literally.
QString containing(QString word) {
    word.replace(u'\\', u"\\\\"_s).replace(u'%', u"\\%"_s).replace(u'_', u"\\_"_s);
    return u'%' + word + u'%';
}

QString dayStart(const QDate& day) {
    return dateText(QDateTime(day, QTime(0, 0)));
}

} // namespace

FilterSql filterSql(const RequestFilter& filter) {
    FilterSql sql;
    QByteArrayList parts{"kind = " + QByteArray::number(int(MailReading::Kind::Request))};
    static const QByteArray searched = searchedText();
    for (const QString& word :
         filter.search.split(QRegularExpression(u"\\s+"_s), Qt::SkipEmptyParts)) {
        parts << searched + " LIKE ? ESCAPE '\\'";
        sql.values << containing(word);
    }
    if (filter.from.isValid()) {
        parts << "sent >= ?";
        sql.values << dayStart(filter.from);
    }
    if (filter.to.isValid()) {
        parts << "sent < ?";
        sql.values << dayStart(filter.to.addDays(1));
    }
    if (!filter.province.isEmpty()) {
        parts << "cbb_Region1 = ?";
        sql.values << filter.province;
    }
    if (!filter.model.isEmpty()) {
        parts << "cbb_Model = ?";
        sql.values << filter.model;
    }
    sql.condition = parts.join(" AND ");
    return sql;
}
