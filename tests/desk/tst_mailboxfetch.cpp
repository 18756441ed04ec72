// The mailbox password on the requests page, with the system's credential store as a maker may
// have it: a session bus of the test's own with no Secret Service on it (saving offers
// 每次收取时询问密码, and each reading asks in the desk), then gnome-keyring unlocked on it
// (reading after reading, each a new thread, with saves between, ends, and nothing crashes). A
// Dovecot of the test's own serves the mails.

#include "DovecotServer.h"
#include "RequestMails.h"
#include "RequestsPageFixture.h"
#include "desk/RequestsPage.h"
#include "maker/mailbox/MailboxPassword.h"
#include "support/RecordingMessageBoxes.h"
#include "support/SecretServiceSession.h"
#include "support/UnnamedControls.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

// Long enough for a slow machine; a reading that needs it has hung.
constexpr int endMs = 120'000;

} // namespace

class TestMailboxFetch : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    // In this order: no Secret Service, then an unlocked keyring.
    void noSecretServiceOffersAskingInTheDesk();
    void readingAfterReadingWithSavesBetween();

private:
    QString path(const QString& name) const { return m_dir->filePath(name); }
    QPushButton* button(const QString& name) const { return m_page->findChild<QPushButton*>(name); }
    QString status() const { return m_page->findChild<QLabel*>(u"status"_s)->text(); }
    // Fills in 邮箱设置… from the page's button and saves, `password` in the password box. When
    // the store's problem shows, its text goes to `problem` and 每次收取时询问密码 is chosen.
    void saveSettings(const QString& password, QString* problem = nullptr);
    // Clicks 收取新申请; types `typed` when the desk asks for the password.
    void fetch(const QString& typed = {});
    void addMails(int count);

    SecretServiceSession m_session;
    DovecotServer m_dovecot;
    int m_mails = 0;
    std::unique_ptr<QTemporaryDir> m_dir;
    RecordingMessageBoxes m_boxes;
    std::unique_ptr<RequestsPage> m_page;
    QStringList m_unnamed; // controls of the dialogs met without a name
};

void TestMailboxFetch::initTestCase() {
    const QString bus = m_session.start();
    QVERIFY2(bus.isEmpty(), qPrintable(bus));
    qputenv("DBUS_SESSION_BUS_ADDRESS", m_session.address());
    qunsetenv(mailboxPasswordVariable);
    const QString started = m_dovecot.start();
    QVERIFY2(started.isEmpty(), qPrintable(started));
}

void TestMailboxFetch::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_page = showRequestsPage(*m_dir, m_boxes);
    QVERIFY(m_page);
}

void TestMailboxFetch::cleanup() {
    m_page.reset();
}

void TestMailboxFetch::addMails(int count) {
    for (int i = 0; i < count; ++i)
        QVERIFY(m_dovecot.addMail(numberedRequestMail(++m_mails)));
}

void TestMailboxFetch::saveSettings(const QString& password, QString* problem) {
    bool filled = false;
    QTimer driver;
    driver.setInterval(10);
    connect(&driver, &QTimer::timeout, this, [&] {
        auto* dialog = m_page->findChild<QDialog*>(u"mailboxSettingsDialog"_s);
        if (!dialog || !dialog->isVisible())
            return;
        if (!filled) {
            filled = true;
            dialog->findChild<QLineEdit*>(u"host"_s)->setText(u"localhost"_s);
            dialog->findChild<QSpinBox*>(u"port"_s)->setValue(m_dovecot.implicitPort());
            auto* tls = dialog->findChild<QComboBox*>(u"tls"_s);
            tls->setCurrentIndex(0); // implicit
            dialog->findChild<QLineEdit*>(u"userName"_s)->setText(DovecotServer::userName);
            dialog->findChild<QLineEdit*>(u"caFile"_s)->setText(m_dovecot.caFile());
            dialog->findChild<QLineEdit*>(u"password"_s)->setText(password);
            dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
            return;
        }
        auto* box = dialog->findChild<QMessageBox*>(u"passwordStoreProblem"_s);
        if (box && box->isVisible() && problem) {
            *problem = box->text();
            m_unnamed << unnamedControls(*dialog);
            box->findChild<QPushButton*>(u"askEachTime"_s)->click();
        }
    });
    // A store that never answers leaves the dialog open: closed here, the case fails below.
    bool closedByTheTest = false;
    QTimer::singleShot(endMs, this, [&] {
        if (auto* dialog = m_page->findChild<QDialog*>(u"mailboxSettingsDialog"_s)) {
            closedByTheTest = true;
            dialog->reject();
        }
    });
    driver.start();
    button(u"mailboxSettings"_s)->click();
    QVERIFY(filled);
    QVERIFY(!closedByTheTest);
}

void TestMailboxFetch::fetch(const QString& typed) {
    QVERIFY(button(u"fetch"_s)->isEnabled());
    button(u"fetch"_s)->click();
    if (!typed.isEmpty()) {
        QDialog* question = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            (question = m_page->findChild<QDialog*>(u"mailboxPasswordDialog"_s)) &&
                question->isVisible(),
            endMs);
        m_unnamed << unnamedControls(*question);
        question->findChild<QLineEdit*>(u"password"_s)->setText(typed);
        question->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    }
    QTRY_VERIFY2_WITH_TIMEOUT(button(u"fetch"_s)->isEnabled(), qPrintable(status()), endMs);
}

void TestMailboxFetch::noSecretServiceOffersAskingInTheDesk() {
    addMails(3);
    QString problem;
    saveSettings(DovecotServer::password, &problem);
    // What to do, in the maker's words: the store's own English, if any, only in brackets.
    QVERIFY2(problem.contains(u"无法把密码存入系统的凭据管理器"_s) &&
                 problem.contains(u"gnome-keyring"_s) && problem.contains(u"每次收取时询问密码"_s),
             qPrintable(problem));
    QVERIFY2(!problem.startsWith(u"Object"_s) && !problem.startsWith(u"The name"_s),
             qPrintable(problem));
    QFile ini(path(u"mailbox.ini"_s));
    QVERIFY(ini.open(QIODevice::ReadOnly));
    QVERIFY(!ini.readAll().contains(DovecotServer::password.toUtf8()));

    // Each reading asks; what was typed reads the mailbox. Every control of the settings, the
    // store's problem and the question has a name a screen reader says.
    fetch(DovecotServer::password);
    QVERIFY2(status().contains(u"新申请 3 份"_s), qPrintable(status()));
    QVERIFY2(m_unnamed.isEmpty(), qPrintable(m_unnamed.join(u", "_s)));
    addMails(1);
    fetch(DovecotServer::password);
    QVERIFY2(status().contains(u"新申请 1 份"_s), qPrintable(status()));

    // The question closed without a password ends the reading at once.
    button(u"fetch"_s)->click();
    QDialog* question = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((question = m_page->findChild<QDialog*>(u"mailboxPasswordDialog"_s)) &&
                                 question->isVisible(),
                             endMs);
    button(u"cancelFetch"_s)->click();
    QTRY_VERIFY_WITH_TIMEOUT(button(u"fetch"_s)->isEnabled(), endMs);
    QCOMPARE(status(), u"已取消收取"_s);
}

void TestMailboxFetch::readingAfterReadingWithSavesBetween() {
    QString problem = m_session.keyring();
    if (problem.isEmpty())
        problem = m_session.unlock();
    QVERIFY2(problem.isEmpty(), qPrintable(problem));

    saveSettings(DovecotServer::password);
    const int before = m_mails;
    for (int round = 1; round <= 5; ++round) {
        addMails(round);
        // Reading, saving, reading again: the password comes from the store each time.
        fetch();
        QVERIFY2(status().contains(u"新申请 %1 份"_s.arg(round == 1 ? before + 1 : round)),
                 qPrintable(status()));
        saveSettings(round % 2 ? DovecotServer::password : QString());
        QVERIFY2(!status().contains(u"密码"_s), qPrintable(status()));
    }
    // Two in a row without a save between.
    fetch();
    fetch();
    QVERIFY2(status().contains(u"收取了 0 封邮件"_s), qPrintable(status()));
}

QTEST_MAIN(TestMailboxFetch)
#include "tst_mailboxfetch.moc"
