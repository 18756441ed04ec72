// The date filter's field on the offscreen platform: a day typed over the one shown is the day
// taken, whatever the cursor's place; a text that is no day is refused where the maker sees it.

#include "desk/DateField.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

class TestDateField : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup() { m_field.reset(); }
    void typedDayIsTaken_data();
    void typedDayIsTaken();
    void noDayIsRefusedVisibly();
    void keysStepTheDay();

private:
    std::unique_ptr<DateField> m_field;
};

void TestDateField::init() {
    m_field = std::make_unique<DateField>();
    m_field->setDate(QDate(2026, 12, 3));
    m_field->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_field.get()));
    m_field->setFocus();
}

void TestDateField::typedDayIsTaken_data() {
    QTest::addColumn<int>("start"); // the cursor's place, -1: the whole text selected
    QTest::addColumn<QString>("typed");
    QTest::newRow("over the selection") << -1 << u"2027-01-01"_s;
    QTest::newRow("eight digits over the selection") << -1 << u"20270101"_s;
    QTest::newRow("after clearing from the start") << 0 << u"2027-01-01"_s;
}

void TestDateField::typedDayIsTaken() {
    QFETCH(int, start);
    QFETCH(QString, typed);
    QSignalSpy changed(m_field.get(), &DateField::dateChanged);
    if (start < 0) {
        m_field->selectAll();
    } else {
        m_field->setCursorPosition(start);
        QTest::keyClick(m_field.get(), Qt::Key_End, Qt::ShiftModifier);
    }
    QTest::keyClicks(m_field.get(), typed);
    QTest::keyClick(m_field.get(), Qt::Key_Return);
    QCOMPARE(m_field->date(), QDate(2027, 1, 1));
    QCOMPARE(m_field->text(), u"2027-01-01"_s);
    QCOMPARE(changed.count(), 1);
    QVERIFY(m_field->refusal().isEmpty());
}

void TestDateField::noDayIsRefusedVisibly() {
    QSignalSpy changed(m_field.get(), &DateField::dateChanged);
    QSignalSpy refused(m_field.get(), &DateField::refusalChanged);
    m_field->selectAll();
    QTest::keyClicks(m_field.get(), u"2027-02-30"_s);
    QTest::keyClick(m_field.get(), Qt::Key_Return);
    // The day in force stays, the text typed too, and the field and the page say why.
    QCOMPARE(m_field->date(), QDate(2026, 12, 3));
    QCOMPARE(m_field->text(), u"2027-02-30"_s);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(refused.count(), 1);
    QCOMPARE(refused.first().first().toString(), m_field->refusal());
    QVERIFY2(m_field->refusal().contains(u"2027-02-30"_s) &&
                 m_field->refusal().contains(u"2026-12-03"_s),
             qPrintable(m_field->refusal()));
    QCOMPARE(m_field->toolTip(), m_field->refusal());
    QCOMPARE(m_field->accessibleDescription(), m_field->refusal());
    // Escape gives the day in force back.
    QTest::keyClick(m_field.get(), Qt::Key_Escape);
    QCOMPARE(m_field->text(), u"2026-12-03"_s);
    QVERIFY(m_field->refusal().isEmpty());
    QCOMPARE(refused.count(), 2);
    QCOMPARE(refused.last().first().toString(), QString());
}

void TestDateField::keysStepTheDay() {
    QTest::keyClick(m_field.get(), Qt::Key_Up);
    QCOMPARE(m_field->date(), QDate(2026, 12, 4));
    QTest::keyClick(m_field.get(), Qt::Key_PageUp);
    QCOMPARE(m_field->date(), QDate(2027, 1, 4));
    QTest::keyClick(m_field.get(), Qt::Key_Down);
    QCOMPARE(m_field->date(), QDate(2027, 1, 3));
}

QTEST_MAIN(TestDateField)
#include "tst_datefield.moc"
