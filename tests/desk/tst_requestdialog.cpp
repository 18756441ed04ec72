// A request's own window on the offscreen platform: 复制 gives web mail the address an answer
// goes to (never the mail's sender), its subject and an answer; 原邮件另存为… writes the mail as it
// arrived for a computer without a mail program.

#include "desk/RequestDialog.h"
#include "maker/collect/RequestReply.h"
#include "support/UnnamedControls.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

ReceivedRequest requestOf(const QString& email, const QString& companyEmail) {
    ReceivedRequest row;
    row.id = 7;
    row.replyAddress = u"requests@maker.example"_s; // the From: the maker's sending account
    row.texts.edt_Company = u"星河电子"_s;
    row.texts.edt_Proposer = u"王小明"_s;
    row.texts.edt_EMail = email;
    row.texts.edt_CompanyEMail = companyEmail;
    return row;
}

QAction* copyAction(const RequestDialog& dialog, const QString& name) {
    return dialog.findChild<QMenu*>(u"copyMenu"_s)->findChild<QAction*>(name);
}

QString copied(const RequestDialog& dialog, const QString& name) {
    QApplication::clipboard()->clear();
    copyAction(dialog, name)->trigger();
    return QApplication::clipboard()->text();
}

} // namespace

class TestRequestDialog : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void copiesWhatWebMailNeeds();
    void noAddressIsSaid();
    void rawMailSavedAsEml();
};

void TestRequestDialog::copiesWhatWebMailNeeds() {
    const ReceivedRequest row = requestOf(u"不填"_s, u"office@xinghe.example"_s);
    RequestDialog dialog(row, {});
    QVERIFY2(unnamedControls(dialog).isEmpty(), qPrintable(unnamedControls(dialog).join(u", "_s)));
    QCOMPARE(copied(dialog, u"copyAddress"_s), u"office@xinghe.example"_s);
    QCOMPARE(copied(dialog, u"copySubject"_s), u"回复：样品申请-星河电子-王小明"_s);
    QCOMPARE(copied(dialog, u"copyAnswer"_s), replyText(row));
    const QString shown = dialog.findChild<QPlainTextEdit*>(u"requestText"_s)->toPlainText();
    QVERIFY2(shown.contains(u"回复地址：office@xinghe.example（"_s), qPrintable(shown));
    QVERIFY(!shown.contains(row.replyAddress));
}

void TestRequestDialog::noAddressIsSaid() {
    const ReceivedRequest row = requestOf({}, u"office@"_s);
    RequestDialog dialog(row, {});
    QVERIFY(!copyAction(dialog, u"copyAddress"_s)->isEnabled());
    QVERIFY(!copied(dialog, u"copyAnswer"_s).contains(row.replyAddress));
    const QString shown = dialog.findChild<QPlainTextEdit*>(u"requestText"_s)->toPlainText();
    QVERIFY2(shown.contains(u"回复地址：（无"_s), qPrintable(shown));
}

void TestRequestDialog::rawMailSavedAsEml() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray raw = "From: requests@maker.example\r\nSubject: x\r\n\r\nbody\r\n";
    const QString original = dir.filePath(u"original.eml"_s);
    QFile file(original);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(raw) == raw.size());
    file.close();

    RequestDialog dialog(requestOf(u"wang@xinghe.example"_s, {}), {.rawMailFile = [&](qint64) {
                             return original;
                         }});
    QVERIFY(dialog.findChild<QPushButton*>(u"saveRawMail"_s));
    // A name typed without its ending gets it: never a file of another kind.
    QCOMPARE(dialog.saveRawMailAs(dir.filePath(u"申请"_s)), QString());
    QFile saved(dir.filePath(u"申请.eml"_s));
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), raw);
    QVERIFY(!QFile::exists(dir.filePath(u"申请"_s)));

    RequestDialog fromFile(requestOf(u"wang@xinghe.example"_s, {}), {});
    QVERIFY(fromFile.saveRawMailAs(dir.filePath(u"none.eml"_s)).contains(u"没有"_s));
    QVERIFY(!QFile::exists(dir.filePath(u"none.eml"_s)));
}

QTEST_MAIN(TestRequestDialog)
#include "tst_requestdialog.moc"
