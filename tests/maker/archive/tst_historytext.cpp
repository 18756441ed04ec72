// A request's history as the maker reads it: each kind of line in the maker's words, and its
// moment in local time.

#include "BerlinZone.h"
#include "maker/archive/HistoryText.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Hand-made history entries go through historyWhat and historyWhen, and the whole text that comes
// back is compared, punctuation included. The table covers the wording, which needs no clock; the
// last slot covers local time and is skipped outside a zone like Berlin's. QTest carries column
// values in a QVariant, hence the metatype.
Q_DECLARE_METATYPE(HistoryEntry)

namespace {

// Leaves the entry's moment unset, as historyWhat is compared here without it.
HistoryEntry entry(HistoryEntry::Kind kind, const QString& before, const QString& after,
                   const QString& detail = {}) {
    HistoryEntry line;
    line.kind = kind;
    line.before = before;
    line.after = after;
    line.detail = detail;
    return line;
}

} // namespace

class TestHistoryText : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void what_data();
    void what();
    void whenIsLocal();
};

void TestHistoryText::what_data() {
    QTest::addColumn<HistoryEntry>("entry");
    QTest::addColumn<QString>("expected");
    using Kind = HistoryEntry::Kind;
    QTest::newRow("refused with its reason")
        << entry(Kind::State, u"新申请"_s, u"已拒绝"_s, u"不做样品"_s)
        << u"状态：新申请 → 已拒绝（原因：不做样品）"_s;
    // Same kind as the row above, but the label of the detail follows the new state: 原因 for a
    // refusal, 结果 for a completed request.
    QTest::newRow("done with its outcome")
        << entry(Kind::State, u"已寄样"_s, u"已完成"_s, u"已下单"_s)
        << u"状态：已寄样 → 已完成（结果：已下单）"_s;
    // Without a detail the brackets go as well.
    QTest::newRow("set back, nothing to say")
        << entry(Kind::State, u"已拒绝"_s, u"新申请"_s) << u"状态：已拒绝 → 新申请"_s;
    QTest::newRow("an owner given") << entry(Kind::Owner, {}, u"张三"_s) << u"负责人：无 → 张三"_s;
    QTest::newRow("a follow-up cleared")
        << entry(Kind::FollowUp, u"2027-01-05"_s, {}) << u"下次跟进：2027-01-05 → 无"_s;
    // Only the new text is shown: no arrow and no 无 for the empty value before, unlike an owner or
    // a follow-up.
    QTest::newRow("a shipment") << entry(Kind::Shipment, {}, u"快递公司：顺丰"_s)
                                << u"寄样：快递公司：顺丰"_s;
    QTest::newRow("a note of two lines")
        << entry(Kind::Note, {}, {}, u"电话联系\n客户要 0402 封装"_s)
        << u"备注：电话联系\n客户要 0402 封装"_s;
    // 昨天 cannot be read as a time, so the label stands alone and the text is dropped.
    QTest::newRow("a first contact unreadable")
        << entry(Kind::FirstContact, {}, u"昨天"_s) << u"首次联系"_s;
}

void TestHistoryText::what() {
    QFETCH(HistoryEntry, entry);
    QFETCH(QString, expected);
    QCOMPARE(historyWhat(entry), expected);
}

void TestHistoryText::whenIsLocal() {
    if (!inBerlinsZone())
        QSKIP("needs TZ=Europe/Berlin");
    HistoryEntry entry;
    // Winter time, one hour ahead of UTC: 08:30 becomes 09:30.
    entry.at = QDateTime(QDate(2027, 1, 4), QTime(8, 30), Qt::UTC);
    QCOMPARE(historyWhen(entry), u"2027-01-04 09:30"_s);
    entry.kind = HistoryEntry::Kind::FirstContact;
    // A first contact keeps its moment as text in `after`, apart from `at`. Summer time adds two
    // hours, so 22:15 becomes 00:15 and the date has to move to 2 July too.
    entry.after = u"2027-07-01T22:15:00Z"_s;
    QCOMPARE(historyWhat(entry), u"首次联系：2027-07-02 00:15"_s);
}

QTEST_GUILESS_MAIN(TestHistoryText)
#include "tst_historytext.moc"
