#include "FormFixture.h"
#include "form/MailboxLines.h"

#include <QLabel>
#include <QTest>

using namespace Qt::StringLiterals;

// The deployment check warns of a mailbox address the window would cut, with the rule of
// linesCuttingMailbox: the window built with the address must cut exactly those lines.
class TestMailboxLines : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cutWhereTheWindowCuts_data();
    void cutWhereTheWindowCuts();
};

void TestMailboxLines::cutWhereTheWindowCuts_data() {
    QTest::addColumn<QString>("mailbox");
    QTest::addColumn<int>("cut"); // lines that cut the address

    QTest::newRow("short") << u"s@norvane.com"_s << 0;
    QTest::newRow("too long for the header") << u"sample-requests.north@norvane.example"_s << 1;
    QTest::newRow("too long for the header and the footer")
        << u"sample-requests.north-china-region.hebei-province@norvane-electronics.example"_s << 2;
}

void TestMailboxLines::cutWhereTheWindowCuts() {
    QFETCH(QString, mailbox);
    QFETCH(int, cut);

    FormFixture fixture;
    MailSettings settings = fixture.environment().mailSettings;
    settings.recipientAddress = mailbox;
    const TForm_Main& form = fixture.createForm(settings);
    const QStringList reported = linesCuttingMailbox(mailbox);
    QCOMPARE(reported.size(), cut);
    for (const QLabel* line : {form.Label21, form.Label23}) {
        QVERIFY(line->text().endsWith(mailbox));
        const bool cutInWindow = line->x() + line->width() > line->parentWidget()->width();
        const QString caption = line->text().chopped(mailbox.size());
        QVERIFY2(reported.contains(caption) == cutInWindow, qPrintable(caption));
    }
}

QTEST_MAIN(TestMailboxLines)
#include "tst_mailboxlines.moc"
