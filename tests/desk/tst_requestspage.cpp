// The requests page on the offscreen platform: the search narrows the count, “收取新申请” fills
// the table from a Dovecot of the test's own while the window keeps answering, a cancel keeps
// what was fetched, new rows stand out until opened, the export writes the rows shown.

#include "DovecotServer.h"
#include "RequestMails.h"
#include "RequestsPageFixture.h"
#include "ScriptedImapServer.h"
#include "desk/MailboxSettingsDialog.h"
#include "desk/RequestTableModel.h"
#include "desk/RequestsPage.h"
#include "mail/ComposeMessage.h"
#include "maker/archive/RequestArchive.h"
#include "maker/collect/MailboxFetch.h"
#include "maker/collect/RequestCollector.h"
#include "maker/mailbox/MailboxPassword.h"
#include "maker/mailbox/MailboxSettings.h"
#include "request/RequestBody.h"
#include "support/ReadOnlyFolder.h"
#include "support/RecordingMessageBoxes.h"
#include "support/ToolRun.h"
#include "support/UnnamedControls.h"

#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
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
#include <QTableView>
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
    void exportRunsOffTheWindowsThreadAndACancelLeavesNoFile();
    void fetchFillsTheTableWhileTheWindowAnswers();
    void cancelKeepsWhatWasFetched();
    void cancelAndCloseEndAtOnce_data();
    void cancelAndCloseEndAtOnce();
    void openedRequestShowsItsTextAndIsNoLongerNew();
    void viewStepsThroughTheTablesRows();
    void missingSettingsSaySo();
    void readOnlyArchiveShownWithANote();
    void everyControlIsNamedAndThePageFits();
    void mailboxSettingsSavedWithoutThePassword();
    void emptyDeskSaysWhatToDoFirst();
    void importReadsMailFilesWhileTheWindowAnswers();
    void countAndStatusAreSpokenAsTheyChange();
    void provincesInTheDeploymentsOrder();
    void refusedDateIsSaidUntilMended();
    void mailboxSettingsChooseTheCertificateByKeyboard();

private:
    QString path(const QString& name) const { return m_dir->filePath(name); }
    QLabel* count() const { return m_page->findChild<QLabel*>(u"count"_s); }
    QPushButton* button(const QString& name) const { return m_page->findChild<QPushButton*>(name); }
    void addMails(int from, int to);
    bool writeIni();
    // Clicks “收取新申请” and waits for the reading to end; the times the window's own timer
    // ran meanwhile.
    int fetchAndCountTicks();
    // Starts reading `paths` as “导入邮件文件…” does and waits for its end.
    bool importAndWait(const QStringList& paths);

    QTemporaryDir m_base;
    DovecotServer m_dovecot;
    ScriptedImapServer m_scripted;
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
    QVERIFY(m_scripted.listen());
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
    return writeDovecotMailboxIni(path(u"mailbox.ini"_s), m_dovecot);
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

bool TestRequestsPage::importAndWait(const QStringList& paths) {
    QSignalSpy ended(m_page->model(), &RequestTableModel::matchingChanged);
    m_page->importMailFiles(paths);
    return ended.wait(60'000);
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
    QSignalSpy exported(m_page.get(), &RequestsPage::exported);
    QCOMPARE(m_page->exportTo(csv), QString());
    QVERIFY(exported.wait());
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
    QVERIFY(exported.wait());
    QCOMPARE(tableColumn(path(u"shown.xlsx"_s), company), shown);
}

void TestRequestsPage::exportRunsOffTheWindowsThreadAndACancelLeavesNoFile() {
    constexpr int stored = 2000;
    {
        RequestArchive archive;
        QCOMPARE(archive.open(path(u"requests.sqlite"_s)), QString());
        std::vector<ArchiveMail> mails;
        for (int n = 1; n <= stored; ++n) {
            ArchiveMail mail;
            mail.request.kind = ReceivedRequest::Kind::Request;
            mail.request.messageId = u"<%1@export.example>"_s.arg(n);
            mail.request.sent = QDateTime(QDate(2026, 1, 1), QTime(0, 0)).addSecs(n);
            mail.request.texts.edt_Company = numberedCompany(n);
            mail.raw = mail.request.messageId.toUtf8();
            mail.size = mail.raw.size();
            mails.push_back(std::move(mail));
        }
        QCOMPARE(archive.store(mails).added, stored);
    }
    auto* progress = m_page->findChild<QProgressBar*>(u"exportProgress"_s);
    QSignalSpy exported(m_page.get(), &RequestsPage::exported);
    // The progress reaches the window page by page while the rows are written elsewhere.
    QList<int> seen;
    connect(progress, &QProgressBar::valueChanged, this, [&](int value) {
        if (m_page->isExporting())
            seen << value;
    });
    const QString table = path(u"all.xlsx"_s);
    QCOMPARE(m_page->exportTo(table), QString());
    QVERIFY(m_page->isExporting());
    QVERIFY(progress->isVisible());
    QVERIFY(!m_page->exportTo(path(u"other.xlsx"_s)).isEmpty());
    QVERIFY(exported.wait());
    QVERIFY(!progress->isVisible());
    const auto result = exported.takeFirst().at(1).value<RequestExport>();
    QCOMPARE(result.problem, QString());
    QCOMPARE(result.written, qint64(stored));
    QVERIFY2(seen.size() > 2 && seen.last() == stored, qPrintable(QString::number(seen.size())));
    QCOMPARE(tableColumn(table, u"企业名称"_s).size(), stored);

    // Cancelled, by the same button: the table written before stays as it was, no other file.
    const QByteArray before = [&] {
        QFile file(table);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    const QStringList files = QDir(path({})).entryList(QDir::Files);
    QCOMPARE(m_page->exportTo(table), QString());
    button(u"export"_s)->click();
    QVERIFY(exported.wait());
    QVERIFY(exported.takeFirst().at(1).value<RequestExport>().stopped);
    QVERIFY2(m_page->findChild<QLabel*>(u"status"_s)->text().contains(u"已取消"_s),
             qPrintable(m_page->findChild<QLabel*>(u"status"_s)->text()));
    QFile after(table);
    QVERIFY(after.open(QIODevice::ReadOnly));
    QCOMPARE(after.readAll(), before);
    QCOMPARE(QDir(path({})).entryList(QDir::Files), files);
    QCOMPARE(button(u"export"_s)->text(), u"导出表格(&E)…"_s);
}

void TestRequestsPage::fetchFillsTheTableWhileTheWindowAnswers() {
    // The mailbox holds what earlier cases left; this archive is new, so all of it arrives.
    addMails(m_mails + 1, m_mails + 1500);
    QVERIFY(writeIni());
    // The status as it reads at each stage the reading reports, after the page has shown it.
    QStringList shown;
    auto* status = m_page->findChild<QLabel*>(u"status"_s);
    auto record = [&] {
        if (shown.isEmpty() || shown.back() != status->text())
            shown << status->text();
    };
    auto* fetch = m_page->findChild<MailboxFetch*>();
    const QMetaObject::Connection stages = connect(fetch, &MailboxFetch::stageReached, record);
    const QMetaObject::Connection counts = connect(fetch, &MailboxFetch::progress, record);
    const int ticks = fetchAndCountTicks();
    disconnect(stages);
    disconnect(counts);
    const QStringList before{u"正在连接邮箱…"_s, u"正在登录邮箱…"_s, u"正在打开邮箱文件夹…"_s,
                             u"正在查看有哪些新邮件…"_s, u"正在读取 0/%1 封"_s.arg(m_mails)};
    QCOMPARE(shown.mid(0, before.size()), before);
    QVERIFY2(shown.contains(u"正在读取 1300/%1 封"_s.arg(m_mails)), qPrintable(shown.join(u'|')));
    QCOMPARE(shown.back(), u"正在读取 %1/%1 封"_s.arg(m_mails));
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

void TestRequestsPage::cancelAndCloseEndAtOnce_data() {
    using Fault = ScriptedImapServer::Fault;
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<bool>("close"); // the page goes, rather than the cancel button
    QTest::newRow("silent server, cancel") << Fault::Silent << false;
    QTest::newRow("silent server, close") << Fault::Silent << true;
    QTest::newRow("trickled greeting, cancel") << Fault::TrickleGreeting << false;
    QTest::newRow("trickled body, cancel") << Fault::TrickleInLiteral << false;
    QTest::newRow("trickled body, close") << Fault::TrickleInLiteral << true;
}

// Against a server that says nothing, or a byte now and then, with the time limit 30 s away:
// the connection ends at once, and what arrived before is stored.
void TestRequestsPage::cancelAndCloseEndAtOnce() {
    QFETCH(ScriptedImapServer::Fault, fault);
    QFETCH(bool, close);
    m_scripted.setFolder(21, [] {
        std::vector<ScriptedImapServer::Mail> mails;
        for (int n = 1; n <= 300; ++n)
            mails.push_back({quint32(n), numberedRequestMail(n)});
        return mails;
    }());
    m_scripted.setFault(fault, 150);
    QFile file(path(u"mailbox.ini"_s));
    QVERIFY(file.open(QIODevice::WriteOnly) &&
            file.write(u"[Mailbox]\nhost=localhost\nport=%1\ntls=none\nuserName=maker\n"
                       "timeoutSeconds=30\n"_s.arg(m_scripted.port())
                           .toUtf8()) > 0);
    file.close();
    qputenv(mailboxPasswordVariable, ScriptedImapServer::password);
    QSignalSpy stalled(&m_scripted, &ScriptedImapServer::stalled);
    QSignalSpy finished(m_page->findChild<MailboxFetch*>(), &MailboxFetch::finished);
    button(u"fetch"_s)->click();
    const bool stalling = stalled.wait(60'000);
    qputenv(mailboxPasswordVariable, DovecotServer::password.toUtf8());
    QVERIFY(stalling);

    // Hang guards far under the time limit, not measures of speed.
    QElapsedTimer ending;
    ending.start();
    if (close) {
        m_page.reset();
        QVERIFY2(ending.elapsed() < 10'000, qPrintable(QString::number(ending.elapsed())));
    } else {
        button(u"cancelFetch"_s)->click();
        QVERIFY(finished.wait(10'000));
        QVERIFY2(m_page->findChild<QLabel*>(u"status"_s)->text().contains(u"已取消"_s),
                 qPrintable(m_page->findChild<QLabel*>(u"status"_s)->text()));
        QVERIFY(button(u"fetch"_s)->isEnabled());
    }
    m_scripted.setFault(ScriptedImapServer::Fault::None);
    if (fault != ScriptedImapServer::Fault::TrickleInLiteral)
        return;
    // The first batch whole, and of the second what had arrived.
    RequestArchive archive;
    QCOMPARE(archive.open(path(u"requests.sqlite"_s)), QString());
    const qsizetype kept = archive.requests().size();
    QVERIFY2(kept >= MailboxFetch::batchMails && kept <= 150, qPrintable(QString::number(kept)));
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

void TestRequestsPage::viewStepsThroughTheTablesRows() {
    addMails(m_mails + 1, m_mails + 2);
    QVERIFY(writeIni());
    QVERIFY(fetchAndCountTicks() >= 0);
    RequestTableModel* model = m_page->model();
    QVERIFY(model->rowCount() >= 2 && model->request(1).unseen);
    auto* table = m_page->findChild<QTableView*>();
    QStringList shown;
    int selected = -1;
    QTimer::singleShot(0, this, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        const auto company = [dialog] {
            return dialog->findChild<QLabel*>(u"edt_Company"_s)->text();
        };
        shown << company();
        QTest::mouseClick(dialog->findChild<QPushButton*>(u"nextRequest"_s), Qt::LeftButton);
        shown << company();
        selected = table->selectionModel()->selectedRows().value(0).row();
        QTest::mouseClick(dialog->findChild<QPushButton*>(u"previousRequest"_s), Qt::LeftButton);
        QTest::mouseClick(dialog->findChild<QPushButton*>(u"previousRequest"_s), Qt::LeftButton);
        shown << company();
        dialog->reject();
    });
    m_page->openRequest(0);
    // Before the first row there is none: the view stays on it.
    QCOMPARE(shown,
             (QStringList{model->request(0).texts.edt_Company, model->request(1).texts.edt_Company,
                          model->request(0).texts.edt_Company}));
    QCOMPARE(selected, 1);
    QVERIFY(!model->request(1).unseen);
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

// An archive in a folder that cannot be written: its requests are shown, and the page says why
// nothing new can come in.
void TestRequestsPage::readOnlyArchiveShownWithANote() {
    const QString folder = path(u"read-only"_s);
    const QString file = folder + u"/requests.sqlite"_s;
    {
        RequestArchive archive;
        QCOMPARE(archive.open(file), QString());
        ReceivedRequest reading;
        reading.kind = ReceivedRequest::Kind::Request;
        reading.texts.edt_Company = u"星河电子"_s;
        reading.origin.file = u"a.eml"_s;
        QCOMPARE(archive.store({{reading, {}, 0}}).added, 1);
    }
    const ReadOnlyFolder readOnly(folder);
    if (!readOnly.refusesWrites())
        QSKIP("neither the rights nor chattr keep this user from writing");
    m_page = std::make_unique<RequestsPage>(
        RequestsPageEnvironment{&m_boxes, file, path(u"mailbox.ini"_s)});
    QTRY_COMPARE(count()->text(), u"显示 1 份申请"_s);
    const QString status = m_page->findChild<QLabel*>(u"status"_s)->text();
    QVERIFY2(status.contains(u"只读"_s), qPrintable(status));
    QVERIFY(!button(u"fetch"_s)->isEnabled());
    QVERIFY(button(u"export"_s)->isEnabled());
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

void TestRequestsPage::emptyDeskSaysWhatToDoFirst() {
    auto* guide = m_page->findChild<QLabel*>(u"emptyGuide"_s);
    QVERIFY(guide->isVisible());
    for (const QString& step : {u"邮箱设置"_s, u"收取新申请"_s, u"导入邮件文件"_s})
        QVERIFY2(guide->text().contains(step), qPrintable(guide->text()));
    QVERIFY(importAndWait({QStringLiteral(TEST_FIXTURES_DIR "/mail/maildir")}));
    QVERIFY(!guide->isVisible());
    // A search that finds nothing is no empty archive.
    m_page->findChild<QLineEdit*>(u"search"_s)->setText(u"找不到的词"_s);
    QTRY_COMPARE(count()->text(), u"显示 0 份申请"_s);
    QVERIFY(!guide->isVisible());
}

void TestRequestsPage::importReadsMailFilesWhileTheWindowAnswers() {
    // An mbox, a Maildir and a file that is not a mail: the requests arrive, the problem is said.
    const QString notMail = path(u"notes.eml"_s);
    QFile notes(notMail);
    QVERIFY(notes.open(QIODevice::WriteOnly) && notes.write("just some notes\n") > 0);
    notes.close();
    const QStringList inputs{QStringLiteral(TEST_FIXTURES_DIR "/mail/thunderbird.mbox"),
                             QStringLiteral(TEST_FIXTURES_DIR "/mail/maildir"), notMail};
    RequestCollector expected;
    for (const QString& input : inputs)
        expected.addPath(input);
    const qsizetype requests = qsizetype(expected.rows().size());
    QVERIFY(requests > 0);

    QVERIFY(importAndWait(inputs));
    QCOMPARE(count()->text(), u"显示 %1 份申请"_s.arg(requests));
    const QString status = m_page->findChild<QLabel*>(u"status"_s)->text();
    QVERIFY2(status.contains(u"新申请 %1 份"_s.arg(requests)) && status.contains(u"1 个问题"_s) &&
                 status.contains(u"notes.eml"_s),
             qPrintable(status));
    QVERIFY(button(u"importMailFiles"_s)->isEnabled());
    QVERIFY(button(u"fetch"_s)->isEnabled());
    QVERIFY(!m_page->findChild<QProgressBar*>(u"fetchProgress"_s)->isVisible());

    // The same files again: nothing twice.
    QVERIFY(importAndWait(inputs));
    QCOMPARE(m_page->model()->matching(), qint64(requests));
    QVERIFY(m_page->findChild<QLabel*>(u"status"_s)->text().contains(u"新申请 0 份"_s));
}

void TestRequestsPage::countAndStatusAreSpokenAsTheyChange() {
    // Their text is their name, so a reader says what they say now (QLabel tells it of each new
    // text while no fixed name stands in the way); the description says what they are.
    for (int round = 0; round < 2; ++round) {
        QVERIFY(importAndWait({QStringLiteral(TEST_FIXTURES_DIR "/mail/maildir")}));
        for (const char* name : {"count", "status"}) {
            auto* label = m_page->findChild<QLabel*>(QString::fromLatin1(name));
            QVERIFY(!label->text().isEmpty());
            QVERIFY(label->accessibleName().isEmpty());
            QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(label);
            QCOMPARE(spoken->text(QAccessible::Name), label->text());
            QVERIFY(!spoken->text(QAccessible::Description).isEmpty());
        }
    }
}

void TestRequestsPage::provincesInTheDeploymentsOrder() {
    // Customers of three provinces, one of them no longer in the deployment's list.
    const QStringList provinces{u"浙江省"_s, u"北京市"_s, u"火星"_s};
    const QString folder = path(u"mails"_s);
    QVERIFY(QDir().mkpath(folder));
    for (int n = 0; n < provinces.size(); ++n) {
        RequestTexts texts;
        texts.edt_Company = numberedCompany(n);
        texts.cbb_Region1 = provinces.at(n);
        const QByteArray mail = composeMessage(
            {u"requests@example.com"_s, u"samples@example.com"_s, composeRequestMail(texts)},
            QDateTime(QDate(2026, 5, 1), QTime(9, n), Qt::UTC));
        QFile file(QDir(folder).filePath(u"%1.eml"_s.arg(n)));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(mail) == mail.size());
    }
    QVERIFY(importAndWait({folder}));
    // Not the archive's own order, by code point: 北京市 before 浙江省.
    m_page->setProvinceOrder({u"浙江省"_s, u"上海市"_s, u"北京市"_s});
    auto* choice = m_page->findChild<QComboBox*>(u"province"_s);
    const auto listed = [choice] {
        QStringList listed;
        for (int i = 1; i < choice->count(); ++i)
            listed << choice->itemText(i);
        return listed;
    };
    QTRY_COMPARE(listed(), (QStringList{u"浙江省"_s, u"北京市"_s, u"火星"_s}));
}

void TestRequestsPage::refusedDateIsSaidUntilMended() {
    m_page->findChild<QCheckBox*>(u"byDate"_s)->setChecked(true);
    auto* from = m_page->findChild<DateField*>(u"fromDate"_s);
    auto* status = m_page->findChild<QLabel*>(u"status"_s);
    from->setFocus();
    from->selectAll();
    QTest::keyClicks(from, u"2027-02-30"_s);
    QTest::keyClick(from, Qt::Key_Return);
    QVERIFY2(status->text().contains(u"不是一个日期"_s), qPrintable(status->text()));
    from->selectAll();
    QTest::keyClicks(from, u"2026-02-28"_s);
    QTest::keyClick(from, Qt::Key_Return);
    QCOMPARE(status->text(), QString());
    QCOMPARE(m_page->model()->filter().from, QDate(2026, 2, 28));
}

// Every row answers to a letter of its own, the buttons too, and the root certificate is
// chosen in a file dialog rather than typed.
void TestRequestsPage::mailboxSettingsChooseTheCertificateByKeyboard() {
    MailboxSettingsDialog dialog(path(u"chooser/mailbox.ini"_s));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QStringList problems = unnamedControls(dialog) + clashingMnemonics(dialog);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
    for (const QDialogButtonBox::StandardButton which :
         {QDialogButtonBox::Ok, QDialogButtonBox::Cancel})
        QVERIFY(dialog.findChild<QDialogButtonBox*>()->button(which)->text().contains(u'&'));

    auto* caFile = dialog.findChild<QLineEdit*>(u"caFile"_s);
    QTest::keyClick(&dialog, Qt::Key_C, Qt::AltModifier);
    QCOMPARE(QApplication::focusWidget(), caFile);
    const QString chosen = m_dovecot.caFile();
    QTimer::singleShot(0, &dialog, [&] {
        auto* files = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        QVERIFY(files);
        files->selectFile(chosen);
        QMetaObject::invokeMethod(files, "accept");
    });
    auto* browse = dialog.findChild<QPushButton*>(u"caFileBrowse"_s);
    QVERIFY(browse);
    QTest::mouseClick(browse, Qt::LeftButton);
    QCOMPARE(QFileInfo(QDir::fromNativeSeparators(caFile->text())).canonicalFilePath(),
             QFileInfo(chosen).canonicalFilePath());
}

QTEST_MAIN(TestRequestsPage)
#include "tst_requestspage.moc"
