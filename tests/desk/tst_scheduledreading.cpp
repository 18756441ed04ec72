// The requests page's schedule on the offscreen platform, against a Dovecot of the test's own and
// with a minute of a few milliseconds: a reading of the schedule stores the new requests and
// raises the notice (observed through the page's signal, as offscreen has no tray; the status
// line says it instead), for several requests and then for one; without a stored password it
// asks nothing and waits for the maker, whose own reading asks as it always did; 自动收取 turns
// it off with one click. With the reply account's Sent folder, a reading finds the answers sent
// from any mail program there.

#include "DovecotServer.h"
#include "RequestMails.h"
#include "RequestsPageFixture.h"
#include "desk/DeskSettings.h"
#include "desk/MailboxPasswordDialog.h"
#include "desk/RequestTableModel.h"
#include "desk/RequestsPage.h"
#include "maker/mailbox/MailboxPassword.h"
#include "support/RecordingMessageBoxes.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace Qt::StringLiterals;

class TestScheduledReading : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void scheduledReadingStoresNewRequestsAndRaisesTheNotice();
    void withoutAStoredPasswordItWaitsForTheMaker();
    void readingFindsTheAnswersOfTheSentFolder();

private:
    QString status() const { return m_page->findChild<QLabel*>(u"status"_s)->text(); }
    QTimer* schedule() const { return m_page->findChild<QTimer*>(u"readingSchedule"_s); }

    QTemporaryDir m_base;
    DovecotServer m_dovecot;
    int m_mails = 0;
    std::unique_ptr<QTemporaryDir> m_dir;
    RecordingMessageBoxes m_boxes;
    std::unique_ptr<RequestsPage> m_page;
};

void TestScheduledReading::initTestCase() {
    QVERIFY(m_base.isValid());
    // The desk's settings in a folder of the test's own, before the first QSettings.
    const QString config = m_base.filePath(u"config"_s);
    QVERIFY(QDir().mkpath(config));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_base.filePath(u"data"_s)));
    // No session bus: the credential store is never the user's, and holds nothing.
    qputenv("DBUS_SESSION_BUS_ADDRESS",
            "unix:path=" + QFile::encodeName(m_base.filePath(u"no-bus"_s)));
    const QString started = m_dovecot.start();
    QVERIFY2(started.isEmpty(), qPrintable(started));
}

void TestScheduledReading::init() {
    qputenv(mailboxPasswordVariable, DovecotServer::password.toUtf8());
    // Every minute, a minute being 20 ms here.
    DeskSettings::setReadingSchedule({true, 1});
    m_dir = std::make_unique<QTemporaryDir>(m_base.filePath(u"case-XXXXXX"_s));
    QVERIFY(m_dir->isValid());
    QVERIFY(writeDovecotMailboxIni(m_dir->filePath(u"mailbox.ini"_s), m_dovecot));
    RequestsPageEnvironment environment{&m_boxes, m_dir->filePath(u"requests.sqlite"_s),
                                        m_dir->filePath(u"mailbox.ini"_s)};
    environment.scheduleMinute = std::chrono::milliseconds(20);
    m_page = std::make_unique<RequestsPage>(environment);
    m_page->resize(1366, 740);
    m_page->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
}

void TestScheduledReading::cleanup() {
    m_page.reset();
}

void TestScheduledReading::scheduledReadingStoresNewRequestsAndRaisesTheNotice() {
    for (int n = m_mails + 1; n <= m_mails + 3; ++n)
        QVERIFY(m_dovecot.addMail(numberedRequestMail(n)));
    m_mails += 3;
    QSignalSpy notices(m_page.get(), &RequestsPage::newRequestsArrived);
    QVERIFY(notices.wait(60'000));
    auto notice = notices.takeFirst().at(0).value<NewRequestsNotice>();
    QCOMPARE(notice.title, u"3 份新的样品申请"_s);
    QCOMPARE(notice.message,
             u"最新的一份：%1 — cbb_Model %2"_s.arg(numberedCompany(m_mails)).arg(m_mails));
    QCOMPARE(m_page->model()->rowCount(), 3);
    // No tray here: the status line says it.
    QVERIFY2(status().contains(notice.line()), qPrintable(status()));
    QVERIFY2(status().startsWith(u"自动收取（"_s), qPrintable(status()));
    QVERIFY(m_boxes.errors.isEmpty());

    // The readings go on; one that brings nothing says nothing, the next new mail is named.
    QVERIFY(m_dovecot.addMail(numberedRequestMail(++m_mails)));
    QVERIFY(notices.wait(60'000));
    notice = notices.takeFirst().at(0).value<NewRequestsNotice>();
    QCOMPARE(notice.line(),
             u"新的样品申请：%1 — cbb_Model %2"_s.arg(numberedCompany(m_mails)).arg(m_mails));
    QTRY_COMPARE(m_page->model()->rowCount(), 4);

    // Off with one click, kept for the next start.
    m_page->findChild<QCheckBox*>(u"autoFetch"_s)->click();
    QTRY_VERIFY(!schedule()->isActive());
    QVERIFY(!DeskSettings::readingSchedule().on);
}

void TestScheduledReading::withoutAStoredPasswordItWaitsForTheMaker() {
    qunsetenv(mailboxPasswordVariable);
    QTRY_VERIFY_WITH_TIMEOUT(status().startsWith(u"自动收取在等待"_s), 60'000);
    // No question was asked, and none comes: the schedule waits.
    QVERIFY(!m_page->findChild<MailboxPasswordDialog*>());
    QVERIFY(!schedule()->isActive());
    QVERIFY2(status().contains(u"收取新申请(F)"_s), qPrintable(status()));

    // From here on a long interval, so that what follows is the maker's reading alone; turned
    // off and on again, the schedule still waits for it.
    DeskSettings::setReadingSchedule({true, ReadingSchedule::mostMinutes});
    auto* autoFetch = m_page->findChild<QCheckBox*>(u"autoFetch"_s);
    autoFetch->click();
    autoFetch->click();
    QVERIFY(autoFetch->isChecked());
    QVERIFY(!schedule()->isActive());

    // The maker's own reading asks, as it always did; once it has read, the schedule goes on.
    QVERIFY(m_dovecot.addMail(numberedRequestMail(++m_mails)));
    m_page->findChild<QPushButton*>(u"fetch"_s)->click();
    MailboxPasswordDialog* question = nullptr;
    QTRY_VERIFY((question = m_page->findChild<MailboxPasswordDialog*>()) && question->isVisible());
    question->findChild<QLineEdit*>(u"password"_s)->setText(DovecotServer::password);
    question->accept();
    QTRY_VERIFY_WITH_TIMEOUT(status().contains(u"收取了"_s), 60'000);
    QVERIFY2(!status().startsWith(u"自动收取"_s), qPrintable(status()));
    QCOMPARE(m_page->model()->rowCount(), m_mails);
    QVERIFY(schedule()->isActive());
}

// With the reply account's Sent folder, each reading reads it too: an answer sent from web mail,
// the reference number in its subject, stops the request's clock, and the status says so.
void TestScheduledReading::readingFindsTheAnswersOfTheSentFolder() {
    // The maker's readings alone, so that the status is theirs.
    DeskSettings::setReadingSchedule({false, ReadingSchedule::mostMinutes});
    RequestsPageEnvironment environment{&m_boxes, m_dir->filePath(u"sent.sqlite"_s),
                                        m_dir->filePath(u"mailbox.ini"_s)};
    const quint16 port = m_dovecot.implicitPort();
    const QString caFile = m_dovecot.caFile();
    environment.sentFolder = [port, caFile]() -> std::optional<SentFolderAccount> {
        MailboxSettings imap;
        imap.host = u"localhost"_s;
        imap.port = port;
        imap.userName = DovecotServer::userName;
        imap.caFile = caFile;
        imap.folder = u"Sent"_s;
        return SentFolderAccount{imap, u"reply:"_s + imap.account()};
    };
    m_page = std::make_unique<RequestsPage>(environment);
    auto* fetch = m_page->findChild<QPushButton*>(u"fetch"_s);
    QVERIFY(m_dovecot.addMail(numberedRequestMail(++m_mails)));
    fetch->click();
    QTRY_VERIFY_WITH_TIMEOUT(status().contains(u"收取了"_s), 60'000);
    QCOMPARE(m_page->model()->rowCount(), m_mails);
    const ReceivedRequest newest = m_page->model()->request(0);
    QCOMPARE(newest.progress.state, RequestState::New);

    QVERIFY(m_dovecot.addMail(
        "From: sales@maker.example\r\nTo: wang@example.com\r\n"
        "Message-ID: <web1@maker.example>\r\nSubject: =?UTF-8?B?" +
            (u"回复：样品申请 [%1]"_s.arg(newest.progress.reference)).toUtf8().toBase64() +
            "?=\r\nDate: Mon, 04 Jan 2027 10:00:00 +0800\r\n\r\n"
            "已安排寄样。\r\n",
        u"Sent"_s));
    QTRY_VERIFY(fetch->isEnabled());
    fetch->click();
    QTRY_VERIFY_WITH_TIMEOUT(status().contains(u"发件箱中找到回复 1 封"_s), 60'000);
    QCOMPARE(m_page->model()->request(0).progress.state, RequestState::Contacted);
    QVERIFY(m_boxes.errors.isEmpty());
}

QTEST_MAIN(TestScheduledReading)
#include "tst_scheduledreading.moc"
