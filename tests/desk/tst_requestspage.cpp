// The requests page on the offscreen platform: the search narrows the count, “收取新申请” fills
// the table from a Dovecot of the test's own while the window keeps answering, a cancel keeps
// what was fetched, new rows stand out until opened, the export writes the rows shown.

#include "DovecotServer.h"
#include "RequestMails.h"
#include "RequestsPageFixture.h"
#include "desk/MailboxSettingsDialog.h"
#include "desk/RequestTableModel.h"
#include "desk/RequestsPage.h"
#include "maker/mailbox/MailboxPassword.h"
#include "maker/mailbox/MailboxSettings.h"
#include "support/RecordingMessageBoxes.h"
#include "support/ToolRun.h"
#include "support/UnnamedControls.h"

#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

// One column of a table the page wrote, found by its heading, as Python's readers read it (.csv
// or .xlsx).
QStringList tableColumn(const QString& path, const QString& heading) {
    const ToolRun reader = runTool(u"/usr/bin/python3"_s,
                                   {QStringLiteral(TEST_SOURCE_DIR "/tools/read_table.py"), path});
    QStringList cells;
    const QJsonArray rows = QJsonDocument::fromJson(reader.out).object().value(u"rows"_s).toArray();
    const qsizetype column = rows.at(0).toArray().toVariantList().indexOf(heading);
    for (qsizetype i = 1; i < rows.size(); ++i)
        cells << rows.at(i).toArray().at(column).toString();
    return cells;
}

} // namespace

class TestRequestsPage : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void searchNarrowsTheCountAndExportWritesTheShownRows();
    void fetchFillsTheTableWhileTheWindowAnswers();
    void cancelKeepsWhatWasFetched();
    void openedRequestShowsItsTextAndIsNoLongerNew();
    void missingSettingsSaySo();
    void everyControlIsNamedAndThePageFits();
    void mailboxSettingsSavedWithoutThePassword();

private:
    QString path(const QString& name) const { return m_dir->filePath(name); }
    QLabel* count() const { return m_page->findChild<QLabel*>(u"count"_s); }
    QPushButton* button(const QString& name) const { return m_page->findChild<QPushButton*>(name); }
    void addMails(int from, int to);
    bool writeIni();
    // Clicks “收取新申请” and waits for the reading to end; the times the window's own timer
    // ran meanwhile.
    int fetchAndCountTicks();

    QTemporaryDir m_base;
    DovecotServer m_dovecot;
    int m_mails = 0;
    std::unique_ptr<QTemporaryDir> m_dir;
    RecordingMessageBoxes m_boxes;
    std::unique_ptr<RequestsPage> m_page;
};

void TestRequestsPage::initTestCase() {
    QVERIFY(m_base.isValid());
    // No session bus: the credential store is never the user's.
    qputenv("DBUS_SESSION_BUS_ADDRESS",
            "unix:path=" + QFile::encodeName(m_base.filePath(u"no-bus"_s)));
    qputenv(mailboxPasswordVariable, DovecotServer::password.toUtf8());
    const QString started = m_dovecot.start();
    QVERIFY2(started.isEmpty(), qPrintable(started));
}

void TestRequestsPage::init() {
    m_dir = std::make_unique<QTemporaryDir>(m_base.filePath(u"case-XXXXXX"_s));
    QVERIFY(m_dir->isValid());
    m_page = showRequestsPage(*m_dir, m_boxes);
    QVERIFY(m_page);
}

void TestRequestsPage::cleanup() {
    m_page.reset();
}

void TestRequestsPage::addMails(int from, int to) {
    for (int n = from; n <= to; ++n)
        QVERIFY(m_dovecot.addMail(numberedRequestMail(n)));
    m_mails = to;
}

bool TestRequestsPage::writeIni() {
    QFile file(path(u"mailbox.ini"_s));
    return file.open(QIODevice::WriteOnly) &&
           file.write(u"[Mailbox]\nhost=localhost\nport=%1\ntls=implicit\nuserName=%2\n"
                      "caFile=%3\n"_s.arg(m_dovecot.implicitPort())
                          .arg(DovecotServer::userName, m_dovecot.caFile())
                          .toUtf8()) > 0;
}

int TestRequestsPage::fetchAndCountTicks() {
    int ticks = 0;
    QTimer ticker;
    ticker.setInterval(1);
    connect(&ticker, &QTimer::timeout, [&] {
        if (m_page->findChild<QProgressBar*>(u"fetchProgress"_s)->isVisible())
            ++ticks;
    });
    ticker.start();
    QSignalSpy ended(m_page->model(), &RequestTableModel::matchingChanged);
    button(u"fetch"_s)->click();
    if (!ended.wait(120'000))
        return -1;
    return ticks;
}

void TestRequestsPage::searchNarrowsTheCountAndExportWritesTheShownRows() {
    addMails(1, 12);
    QVERIFY(writeIni());
    QVERIFY(fetchAndCountTicks() >= 0);
    QCOMPARE(count()->text(), u"显示 12 份申请"_s);

    auto* search = m_page->findChild<QLineEdit*>(u"search"_s);
    search->setFocus();
    // The first and the tenth to twelfth customers; then one of them; then each word found.
    search->setText(u"customer1"_s);
    QTRY_COMPARE(count()->text(), u"显示 4 份申请"_s);
    search->setText(u"customer11"_s);
    QTRY_COMPARE(count()->text(), u"显示 1 份申请"_s);
    search->setText(u"公司 customer1"_s);
    QTRY_COMPARE(count()->text(), u"显示 4 份申请"_s);

    // The rows shown, newest first, whatever the view has read of them.
    const QString csv = path(u"shown.csv"_s);
    QCOMPARE(m_page->exportTo(csv), QString());
    const QString company = u"企业名称"_s;
    const QStringList shown{u"测试公司 12"_s, u"测试公司 11"_s, u"测试公司 10"_s, u"测试公司 1"_s};
    QCOMPARE(tableColumn(csv, company), shown);
    // Never over the archive, nor over a file that is not such a table.
    QVERIFY(!m_page->exportTo(path(u"requests.sqlite"_s)).isEmpty());
    QFile other(path(u"notes.csv"_s));
    QVERIFY(other.open(QIODevice::WriteOnly) && other.write("my notes\n") > 0);
    other.close();
    QVERIFY(!m_page->exportTo(other.fileName()).isEmpty());
    QCOMPARE(m_page->exportTo(path(u"shown.xlsx"_s)), QString());
    QCOMPARE(tableColumn(path(u"shown.xlsx"_s), company), shown);
}

void TestRequestsPage::fetchFillsTheTableWhileTheWindowAnswers() {
    // The mailbox holds what earlier cases left; this archive is new, so all of it arrives.
    addMails(m_mails + 1, m_mails + 1500);
    QVERIFY(writeIni());
    const int ticks = fetchAndCountTicks();
    // The window's own timer ran while the mails were read: its thread was never held.
    QVERIFY2(ticks > 0, qPrintable(QString::number(ticks)));
    QCOMPARE(count()->text(), u"显示 %1 份申请"_s.arg(m_mails));
    const RequestTableModel* model = m_page->model();
    QCOMPARE(model->request(0).texts.edt_Company, numberedCompany(m_mails));
    QVERIFY(model->request(0).unseen);
    QVERIFY(model->data(model->index(0, 0), Qt::FontRole).value<QFont>().bold());
    QVERIFY2(
        m_page->findChild<QLabel*>(u"status"_s)->text().contains(u"新申请 %1 份"_s.arg(m_mails)),
        qPrintable(m_page->findChild<QLabel*>(u"status"_s)->text()));
    QVERIFY(button(u"fetch"_s)->isEnabled());
}

void TestRequestsPage::cancelKeepsWhatWasFetched() {
    addMails(m_mails + 1, m_mails + 3000);
    QVERIFY(writeIni());
    auto* progress = m_page->findChild<QProgressBar*>(u"fetchProgress"_s);
    // Cancelled at the first sign of progress: the batch in hand is stored, the rest waits.
    QMetaObject::Connection cancelling =
        connect(progress, &QProgressBar::valueChanged, [&](int value) {
            if (value > 0 && button(u"cancelFetch"_s)->isEnabled())
                button(u"cancelFetch"_s)->click();
        });
    QVERIFY(fetchAndCountTicks() >= 0);
    disconnect(cancelling);
    const qint64 kept = m_page->model()->matching();
    QVERIFY2(kept > 0 && kept < m_mails, qPrintable(QString::number(kept)));
    QVERIFY(m_page->findChild<QLabel*>(u"status"_s)->text().contains(u"已取消"_s));

    // The next reading goes on from there: every mail once.
    QVERIFY(fetchAndCountTicks() >= 0);
    QCOMPARE(m_page->model()->matching(), qint64(m_mails));
}

void TestRequestsPage::openedRequestShowsItsTextAndIsNoLongerNew() {
    addMails(m_mails + 1, m_mails + 1);
    QVERIFY(writeIni());
    QVERIFY(fetchAndCountTicks() >= 0);
    QVERIFY(m_page->model()->request(0).unseen);
    QString shown;
    QTimer::singleShot(0, this, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        shown = dialog->findChild<QPlainTextEdit*>(u"requestText"_s)->toPlainText();
        QVERIFY(dialog->findChild<QPushButton*>(u"reply"_s)->isEnabled());
        dialog->reject();
    });
    m_page->openRequest(0);
    // The memo whole, both its lines, after its label.
    QVERIFY2(shown.contains(u"第 %1 份申请的项目简介，\n有两行。"_s.arg(m_mails)),
             qPrintable(shown));
    QVERIFY(shown.contains(u"回复地址：customer%1@example.com"_s.arg(m_mails)));
    QVERIFY(!m_page->model()->request(0).unseen);
    QVERIFY(!m_page->model()->data(m_page->model()->index(0, 0), Qt::FontRole).isValid());
}

void TestRequestsPage::missingSettingsSaySo() {
    // No mailbox.ini: the settings dialog opens (closed here), and the page says what to do.
    QTimer::singleShot(0, this, [] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            dialog->reject();
    });
    button(u"fetch"_s)->click();
    QVERIFY(m_page->findChild<QLabel*>(u"status"_s)->text().contains(u"邮箱设置"_s));
    QVERIFY(button(u"fetch"_s)->isEnabled());
}

void TestRequestsPage::everyControlIsNamedAndThePageFits() {
    // Everything the keyboard reaches has a name a screen reader can say; every mnemonic of a
    // label leads to its control.
    const QStringList unnamed = unnamedControls(*m_page);
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(u", "_s)));
    QVERIFY(QTest::qWaitForWindowActive(m_page.get()));
    QTest::keyClick(m_page.get(), Qt::Key_S, Qt::AltModifier);
    QCOMPARE(QApplication::focusWidget(), m_page->findChild<QLineEdit*>(u"search"_s));
    // 1366 × 768 less a title bar, a task bar and the window's tabs holds the page.
    const QSize least = m_page->minimumSizeHint();
    QVERIFY2(least.width() <= 1366 && least.height() <= 768 - 120,
             qPrintable(u"%1 × %2"_s.arg(least.width()).arg(least.height())));
}

void TestRequestsPage::mailboxSettingsSavedWithoutThePassword() {
    const QString ini = path(u"settings/mailbox.ini"_s);
    MailboxSettingsDialog dialog(ini);
    dialog.findChild<QLineEdit*>(u"host"_s)->setText(u" imap.example.com "_s);
    dialog.findChild<QSpinBox*>(u"port"_s)->setValue(143);
    auto* tls = dialog.findChild<QComboBox*>(u"tls"_s);
    tls->setCurrentIndex(tls->findData(int(MailboxSettings::Tls::StartTls)));
    dialog.findChild<QLineEdit*>(u"userName"_s)->setText(u"maker@example.com"_s);
    dialog.findChild<QLineEdit*>(u"caFile"_s)->setText(m_dovecot.caFile());
    const QString password = u"Secret-4-desk"_s;
    dialog.findChild<QLineEdit*>(u"password"_s)->setText(password);
    QCOMPARE(dialog.findChild<QLineEdit*>(u"password"_s)->echoMode(), QLineEdit::Password);
    // No credential store is reachable here: saving says so, and the file is written all the
    // same, without the password.
    const QString problem = dialog.save();
    QVERIFY2(problem.contains(u"凭据管理器"_s), qPrintable(problem));
    const MailboxSettingsLoad load = loadMailboxSettings(ini);
    QCOMPARE(load.problem, QString());
    QCOMPARE(load.settings.host, u"imap.example.com"_s);
    QCOMPARE(load.settings.port, 143);
    QCOMPARE(load.settings.tls, MailboxSettings::Tls::StartTls);
    QCOMPARE(load.settings.userName, u"maker@example.com"_s);
    QCOMPARE(load.settings.folder, u"INBOX"_s);
    QCOMPARE(QFileInfo(load.settings.caFile).canonicalFilePath(),
             QFileInfo(m_dovecot.caFile()).canonicalFilePath());
    QFile written(ini);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QVERIFY(!written.readAll().contains(password.toUtf8()));
}

QTEST_MAIN(TestRequestsPage)
#include "tst_requestspage.moc"
