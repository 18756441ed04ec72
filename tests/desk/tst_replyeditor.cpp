// The reply editor on the offscreen platform: a template fills from the request, 复制 puts the
// address, the subject with the reference number and the text on the clipboard, 发送 goes through
// aiosmtpd with the reply account (the password asked, the store having none) and records the
// answer with the request; a refused login is said and nothing is recorded. The requests table
// opens it too; 确认邮件 is off until turned on.

#include "MailSink.h"
#include "desk/DeskSettings.h"
#include "desk/MailboxPasswordDialog.h"
#include "desk/ReplyEditor.h"
#include "desk/RequestsPage.h"
#include "maker/archive/ArchiveRequests.h"
#include "maker/archive/RequestMessages.h"
#include "maker/archive/RequestWork.h"
#include "support/OwnUserFolders.h"
#include "support/RecordingMessageBoxes.h"
#include "support/UnnamedControls.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QJsonObject>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

const QString user = u"samples@example.com"_s;
const QString password = u"Pw-3xample-s3cret"_s;

} // namespace

class TestReplyEditor : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void templatesFillAndCopyForWebMail();
    void acknowledgementOffUntilTurnedOn();
    void fromTheTable();
    void sent_data();
    void sent();

private:
    QString path(const QString& name) const { return m_dir.filePath(name); }
    ReceivedRequest request() { return *m_archive.request(m_id); }

    QTemporaryDir m_dir;
    RequestArchive m_archive;
    qint64 m_id = 0;
    RecordingMessageBoxes m_boxes;
};

void TestReplyEditor::initTestCase() {
    QVERIFY(m_dir.isValid());
    useOwnUserFolders(m_dir.path());
    useNoSessionBus(m_dir.path()); // no credential store: the password is asked
    QVERIFY(MailSink::makeCertificate(path(u"smtp"_s)));
    QCOMPARE(m_archive.open(path(u"archive.sqlite"_s)), QString());
    TestRequest shape;
    shape.company = u"星河电子\r\nBcc: victim@example.net"_s;
    m_id = storeRequests(m_archive, {shape}).at(0);
    DeskSettings::setSignature(u"李娜\n诺凡销售部"_s);
}

void TestReplyEditor::templatesFillAndCopyForWebMail() {
    ReplyEditor editor(request(), {&m_archive, &m_boxes, nullptr, u"李娜"_s});
    editor.show();
    QCOMPARE(unnamedControls(editor), QStringList());
    const QString reference = request().progress.reference;
    auto* text = editor.findChild<QPlainTextEdit*>(u"text"_s);
    // 收到确认 first, filled.
    QVERIFY(text->toPlainText().startsWith(u"王工，您好："_s));
    QVERIFY(text->toPlainText().contains(reference));
    QVERIFY(text->toPlainText().endsWith(u"李娜\n诺凡销售部\n"_s));
    editor.chooseTemplate(3);
    QVERIFY(text->toPlainText().contains(u"未能安排"_s));
    QCOMPARE(editor.findChild<QComboBox*>(u"template"_s)->currentText(), u"婉拒"_s);

    // What the maker wrote is replaced, or the window closed on it, only when they say so.
    text->setPlainText(u"改过的正文"_s);
    m_boxes.clear();
    m_boxes.answer = false;
    editor.chooseTemplate(1);
    editor.reject();
    QCOMPARE(m_boxes.questions.size(), 2);
    QCOMPARE(text->toPlainText(), u"改过的正文"_s);
    QCOMPARE(editor.findChild<QComboBox*>(u"template"_s)->currentText(), u"婉拒"_s);
    QVERIFY(editor.isVisible());
    QTest::mouseClick(editor.findChild<QPushButton*>(u"copy"_s), Qt::LeftButton);
    const QString subject = editor.findChild<QLineEdit*>(u"subject"_s)->text();
    QVERIFY(subject.endsWith(u" [%1]"_s.arg(reference)));
    QCOMPARE(QGuiApplication::clipboard()->text(),
             u"收件人：wang@example.com\n主题：%1\n\n改过的正文"_s.arg(subject.simplified()));
}

// Turning it on bounds what it answers to the requests from then on; the maker's own addresses
// are the reply account's and the request mailbox's, their domains only when typed (they may be
// a provider's that customers use too).
void TestReplyEditor::acknowledgementOffUntilTurnedOn() {
    QVERIFY(!DeskSettings::acknowledgement().on);
    QCOMPARE(DeskSettings::acknowledgement().text, builtInAcknowledgementText());
    const QDateTime monday(QDate(2027, 1, 4), QTime(9, 0), Qt::UTC);
    ReplyAccount account;
    account.senderAddress = u"sales@norvane.example"_s;
    DeskSettings::setReplyAccount(account);
    DeskSettings::setAcknowledgement(true, u"已收到 {申请编号}"_s, {u" norvane.cn "_s, u""_s},
                                     monday);
    AcknowledgementSettings on = DeskSettings::acknowledgement(u"requests@mailbox.example"_s);
    QVERIFY(on.on);
    QCOMPARE(on.since, monday);
    QCOMPARE(on.text, u"已收到 {申请编号}"_s);
    QCOMPARE(on.ownDomains, QStringList{u"norvane.cn"_s});
    QCOMPARE(on.ownAddresses,
             (QStringList{u"sales@norvane.example"_s, u"requests@mailbox.example"_s}));
    // Saved again while on, it keeps its start; off and on again, it starts anew.
    DeskSettings::setAcknowledgement(true, on.text, {}, monday.addDays(1));
    QCOMPARE(DeskSettings::acknowledgement().since, monday);
    DeskSettings::setAcknowledgement(false, on.text, {}, monday.addDays(2));
    QVERIFY(!DeskSettings::acknowledgement().on);
    DeskSettings::setAcknowledgement(true, on.text, {}, monday.addDays(3));
    QCOMPARE(DeskSettings::acknowledgement().since, monday.addDays(3));
    DeskSettings::setAcknowledgement(false, on.text, {}, monday.addDays(4));
}

// Ctrl+R on a row of the requests table opens the same editor on that request.
void TestReplyEditor::fromTheTable() {
    RequestsPage page({&m_boxes, m_archive.filePath(), path(u"mailbox.ini"_s)});
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    auto* table = page.findChild<QTableView*>(u"requests"_s);
    table->setFocus();
    table->selectRow(0);
    QString subject;
    QTimer::singleShot(0, this, [&] {
        if (auto* editor = qobject_cast<ReplyEditor*>(QApplication::activeModalWidget())) {
            subject = editor->findChild<QLineEdit*>(u"subject"_s)->text();
            editor->done(QDialog::Rejected);
        }
    });
    QTest::keyClick(table, Qt::Key_R, Qt::ControlModifier);
    QCOMPARE(subject, replyDraftOf(request(), {}).subject);
}

void TestReplyEditor::sent_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("refused login") << u"wrong"_s << false;
    QTest::newRow("sent") << password << true;
}

void TestReplyEditor::sent() {
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    MailSink::Options options;
    options.auth = user + u':' + password;
    options.authRequired = true;
    options.tlsCert = path(u"smtp.pem"_s);
    options.tlsKey = path(u"smtp.key"_s);
    MailSink sink;
    QVERIFY2(sink.start(path(u"outbox-"_s + QString::fromLatin1(QTest::currentDataTag())), options),
             qPrintable(sink.errorText()));
    ReplyAccount account;
    account.smtpHost = u"127.0.0.1"_s;
    account.smtpPort = sink.port();
    account.smtpTls = MailTls::StartTls;
    account.userName = user;
    account.senderAddress = u"sales@norvane.example"_s;
    account.caFile = path(u"smtp.pem"_s);
    account.timeoutSeconds = 10;
    DeskSettings::setReplyAccount(account);
    m_boxes.clear();

    ReplyEditor editor(request(), {&m_archive, &m_boxes, nullptr, u"李娜"_s});
    editor.show();
    QSignalSpy replied(&editor, &ReplyEditor::replied);
    editor.send();
    MailboxPasswordDialog* asked = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT(
        (asked = editor.findChild<MailboxPasswordDialog*>()) && asked->isVisible(), 20'000);
    asked->findChild<QLineEdit*>(u"password"_s)->setText(typed);
    asked->accept();
    QTRY_VERIFY_WITH_TIMEOUT(!editor.isSending(), 30'000);

    RequestWork work(m_archive);
    const std::vector<JoinedMessage> joined = RequestMessages(m_archive).forRequest(m_id);
    if (!accepted) {
        QCOMPARE(m_boxes.errors.size(), 1);
        QVERIFY2(m_boxes.errors[0].contains(u"拒绝了登录"_s), qPrintable(m_boxes.errors[0]));
        QCOMPARE(replied.size(), 0);
        QVERIFY(editor.isVisible()); // the text stays for another try
        QCOMPARE(sink.receivedFiles().size(), 0);
        QVERIFY(joined.empty());
        QCOMPARE(work.progress(m_id)->state, RequestState::New);
        return;
    }
    QCOMPARE(m_boxes.errors, QStringList());
    QCOMPARE(replied.size(), 1);
    QVERIFY(!editor.isVisible());
    QCOMPARE(sink.receivedFiles().size(), 1);
    const QJsonObject mail = MailSink::readMail(sink.receivedFiles().at(0));
    QVERIFY(!mail.value(u"headers").toVariant().toStringList().contains(u"Bcc"_s));
    QCOMPARE(joined.size(), std::size_t(1));
    QCOMPARE(mail.value(u"messageId").toString(), u"<%1>"_s.arg(joined[0].messageId));
    QCOMPARE(work.progress(m_id)->state, RequestState::Contacted);
    QVERIFY(work.progress(m_id)->firstContact.isValid());
}

QTEST_MAIN(TestReplyEditor)
#include "tst_replyeditor.moc"
