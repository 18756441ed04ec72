// A request's own window on the offscreen platform: the request as a record in the form's four
// groups, its history and notes, the customer's other requests, stepping through the page's rows;
// 复制 gives web mail the address an answer goes to (never the mail's sender), its subject and an
// answer; 原邮件另存为… writes the mail as it arrived for a computer without a mail program.

#include "desk/RequestDialog.h"
#include "maker/archive/RequestArchive.h"
#include "maker/archive/RequestWork.h"
#include "maker/collect/RequestReply.h"
#include "support/FixedClock.h"
#include "support/UnnamedControls.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

using namespace Qt::StringLiterals;

namespace {

// Two addresses and the names a subject needs, in no archive, for the tests that give the dialog
// no archive. The reply address is set so that those tests can show the window never offers it as
// the customer's.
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

// The action is looked up among the menu's own children by object name, so an action renamed or
// given another parent is not found here, and the callers go through the null pointer.
QAction* copyAction(const RequestDialog& dialog, const QString& name) {
    return dialog.findChild<QMenu*>(u"copyMenu"_s)->findChild<QAction*>(name);
}

// The clipboard is emptied first: an action that copies nothing then gives an empty string here,
// not the text an earlier copy left behind.
QString copied(const RequestDialog& dialog, const QString& name) {
    QApplication::clipboard()->clear();
    copyAction(dialog, name)->trigger();
    return QApplication::clipboard()->text();
}

// Every field filled with its heading, so that each value tells where it belongs; the memos hold a
// line that reads like a field of its own.
ReceivedRequest filledRequest(const QString& company, const QString& mobile) {
    ReceivedRequest row;
    row.kind = ReceivedRequest::Kind::Request;
    // The table of fields holds pointers to members, so a field added to it is filled here too.
    // The field headed 申请数量, for example, gets 申请数量的值.
    for (const RequestField& field : requestFields)
        row.texts.*field.text = field.heading.toString() + u"的值"_s;
    // These three come after the loop, which would otherwise overwrite them. The memo's lines end
    // in CRLF, as in a mail, and its middle line gives 500 for 申请数量 while the field of that
    // heading keeps 申请数量的值, so a mix-up shows.
    row.texts.edt_Company = company;
    row.texts.edt_Phone = mobile;
    row.texts.mmo_Brief = u"第一行\r\n申请数量：500\r\n第三行"_s;
    return row;
}

// An archive of the test's own with these requests stored; their ids in order.
struct Archive {
    // Declared before the archive, so destroyed after it: the folder is removed once the archive
    // in it is gone.
    QTemporaryDir dir;
    RequestArchive archive;
    // The requests as the archive gives them back, with id, reference number and progress, not the
    // rows handed in. They are copies taken at storing and do not follow later changes.
    std::vector<ReceivedRequest> requests;

    // Gives false on any failure, for the caller's QVERIFY to stop the test. To be called once for
    // an archive, since the ids read back below start from 1.
    bool store(const std::vector<ReceivedRequest>& rows) {
        if (!dir.isValid() || !archive.open(dir.filePath(u"requests.sqlite"_s)).isEmpty())
            return false;
        std::vector<ArchiveMail> mails;
        for (const ReceivedRequest& row : rows) {
            ArchiveMail mail;
            mail.request = row;
            mail.request.messageId = u"<%1@example.com>"_s.arg(mails.size());
            // One minute apart in the order given: the third mail has two before it, so it arrives
            // 120 seconds after the first, at 09:02.
            mail.request.arrived =
                QDateTime(QDate(2026, 12, 14), QTime(9, 0)).addSecs(qint64(mails.size()) * 60);
            mail.request.replyAddress = u"requests@maker.example"_s;
            mail.raw = "mail " + QByteArray::number(qint64(mails.size()));
            mail.size = mail.raw.size();
            mails.push_back(mail);
        }
        // A mail the archive skips makes the count fall short, and the test ends here rather than
        // on a wrong id later.
        if (archive.store(mails).added != int(rows.size()))
            return false;
        // Counts on a new archive numbering its requests from 1 in the order stored, so that
        // requests[0] has id 1. The tests below use those ids directly.
        for (qint64 id = 1; id <= qint64(rows.size()); ++id)
            requests.push_back(*archive.request(id));
        return true;
    }
};

// One string for each entry of the list. An entry may hold line breaks itself: a note has its time
// and author on the first line and its text on the second.
QStringList historyLines(const RequestDialog& dialog) {
    QStringList lines;
    auto* history = dialog.findChild<QListWidget*>(u"history"_s);
    for (int i = 0; i < history->count(); ++i)
        lines << history->item(i)->text();
    return lines;
}

// For values shown in a label; the memos are text boxes and are read on their own. A label gives
// back the string it was set to even when it draws it as rich text, so the text format has to be
// checked apart from this.
QString shownValue(const RequestDialog& dialog, const QString& name) {
    return dialog.findChild<QLabel*>(name)->text();
}

} // namespace

// Each test builds its own window, and its own archive or folder where it needs one, so the tests
// can run alone or in another order. The clipboard is the one thing they share, and copied()
// empties it.
class TestRequestDialog : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void showsTheFormsGroups();
    void hostileRequestShownLiterally();
    void noteAppearsInTheHistory();
    void stateChangedThroughThePage();
    void customersOtherRequestsOpen();
    void stepsThroughThePagesRows();
    void copiesWhatWebMailNeeds();
    void noAddressIsSaid();
    void rawMailSavedAsEml();
};

void TestRequestDialog::showsTheFormsGroups() {
    Archive fixture;
    QVERIFY(fixture.store({filledRequest(u"星河电子"_s, u"13800138000"_s)}));
    // The wait is reckoned from this clock. It stands at 2026-12-15 10:00, as the note's test
    // shows, 25 hours after the mail's arrival at 09:00 the day before, so just past the promise.
    FixedClock clock;
    RequestDialog dialog(fixture.requests[0], {.archive = &fixture.archive, .clock = &clock});
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    const QList<QGroupBox*> groups = dialog.findChildren<QGroupBox*>();
    QStringList titles;
    for (const QGroupBox* group : groups)
        titles << group->title();
    // The order counts as well as the titles: below, a field's group number is used as the index
    // into this list.
    QCOMPARE(titles,
             (QStringList{u"样品申请及应用信息"_s, u"企业信息"_s, u"申请人信息"_s, u"其它信息"_s}));
    for (const RequestField& field : requestFields) {
        QWidget* value = dialog.findChild<QWidget*>(field.name.toString());
        QVERIFY2(value, qPrintable(field.name.toString()));
        // The value has to sit directly in its group's box; a container put between them would
        // fail here.
        QCOMPARE(value->parentWidget(), groups.at(int(field.group)));
        QLabel* caption = nullptr;
        // The caption is found through its buddy, the link that ties a label to its control, not
        // by its place in the layout. A value whose label lacks that link leaves the pointer null.
        for (QLabel* label : groups.at(int(field.group))->findChildren<QLabel*>())
            if (label->buddy() == value)
                caption = label;
        QVERIFY(caption);
        QCOMPARE(caption->text(), field.heading.toString() + u'：');
        if (holdsLineBreaks(field)) {
            auto* memo = qobject_cast<QPlainTextEdit*>(value);
            QVERIFY(memo && memo->isReadOnly());
            QVERIFY(memo->lineWrapMode() != QPlainTextEdit::NoWrap);
        } else {
            // Plain text has to be set outright: a label left to detect the format would draw a
            // customer's markup as rich text.
            QCOMPARE(qobject_cast<QLabel*>(value)->textFormat(), Qt::PlainText);
        }
    }
    // The memo's line that looks like a field stays inside its block.
    QCOMPARE(dialog.findChild<QPlainTextEdit*>(u"mmo_Brief"_s)->toPlainText(),
             u"第一行\n申请数量：500\n第三行"_s);
    QCOMPARE(shownValue(dialog, u"edt_Count"_s), u"申请数量的值"_s);

    // Beside the record: the number, the state and the wait against the 24-hour promise.
    QVERIFY(shownValue(dialog, u"reference"_s).startsWith(u"SR-20261214-"_s));
    QCOMPARE(shownValue(dialog, u"state"_s), u"新申请"_s);
    QCOMPARE(shownValue(dialog, u"owner"_s), u"无"_s);
    QVERIFY2(shownValue(dialog, u"waiting"_s).contains(u"超过24小时未联系"_s),
             qPrintable(shownValue(dialog, u"waiting"_s)));

    const QStringList problems = unnamedControls(dialog) + clashingMnemonics(dialog);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
}

void TestRequestDialog::hostileRequestShownLiterally() {
    ReceivedRequest hostile = filledRequest(u"<b>星河</b>\x1b[2J"_s, u"13800138000"_s);
    // 10,485,760 characters with a tag after them. The memo is cut long before the tag, so this
    // tries the cut and the window's width rather than the markup.
    hostile.texts.mmo_OtherInfo = QString(10 * 1024 * 1024, u'x') + u"<img src=/dev/zero>"_s;
    // U+202E turns the direction of the text after it, so that a name can read as something else.
    // It has to be shown written out.
    hostile.texts.edt_Proposer = u"\u202Etxt.exe"_s;
    Archive fixture;
    QVERIFY(fixture.store({hostile}));
    QCOMPARE(RequestWork(fixture.archive)
                 .addNote(1, u"<i>记</i>\x07"_s, u"<b>王</b>"_s, QDateTime::currentDateTimeUtc()),
             QString());
    RequestDialog dialog(fixture.requests[0], {.archive = &fixture.archive});
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QVERIFY(dialog.width() <= 1366);

    QCOMPARE(shownValue(dialog, u"edt_Company"_s), u"<b>星河</b>␛[2J"_s);
    QCOMPARE(shownValue(dialog, u"edt_Proposer"_s), u"\\u202etxt.exe"_s);
    const QString memo = dialog.findChild<QPlainTextEdit*>(u"mmo_OtherInfo"_s)->toPlainText();
    // The first 20,000 characters leave fewer than 200 for the notice that the text was cut.
    QVERIFY(memo.size() < 20'200);
    QVERIFY(memo.contains(u"只显示前 20000 个字符"_s));
    const QStringList history = historyLines(dialog);
    // The note is the single entry: storing a request writes none to the history.
    QCOMPARE(history.size(), 1);
    QVERIFY2(history[0].contains(u"<b>王</b>"_s) && history[0].contains(u"备注：<i>记</i>␇"_s),
             qPrintable(history[0]));
}

void TestRequestDialog::noteAppearsInTheHistory() {
    Archive fixture;
    QVERIFY(fixture.store({filledRequest(u"星河电子"_s, u"13800138000"_s)}));
    FixedClock clock;
    RequestDialog dialog(fixture.requests[0],
                         {.archive = &fixture.archive, .clock = &clock, .user = u"李销售"_s});
    // Set up before the empty note is tried, so the count of one at the end also shows that the
    // refused note announced no change.
    QSignalSpy changed(&dialog, &RequestDialog::requestChanged);

    // Nothing written: said, nothing added.
    QVERIFY(!dialog.addNote().isEmpty());
    QVERIFY(historyLines(dialog).isEmpty());

    auto* note = dialog.findChild<QPlainTextEdit*>(u"note"_s);
    note->setPlainText(u"电话联系，客户要 0402 封装"_s);
    QTest::keyClick(note, Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(note->toPlainText(), QString());
    QCOMPARE(historyLines(dialog),
             QStringList{u"2026-12-15 10:00  李销售\n备注：电话联系，客户要 0402 封装"_s});
    QCOMPARE(changed.size(), 1);
    // Read through a RequestWork of its own: the note has reached the archive and not just the
    // window.
    QCOMPARE(RequestWork(fixture.archive).progress(1)->lastNote, u"电话联系，客户要 0402 封装"_s);
}

void TestRequestDialog::stateChangedThroughThePage() {
    Archive fixture;
    QVERIFY(fixture.store({filledRequest(u"星河电子"_s, u"13800138000"_s)}));
    std::vector<qint64> asked;
    RequestViewEnvironment environment{.archive = &fixture.archive, .user = u"李销售"_s};
    // What the page's question would do: here it refuses the request for a reason.
    environment.changeProgress = [&](const std::vector<qint64>& ids) {
        asked = ids;
        RequestWork work(fixture.archive);
        // The change is given with the version of the progress it is based on, so that version is
        // read right before.
        QVERIFY(work.setState({{ids[0], work.progress(ids[0])->version}}, RequestState::Refused,
                              u"不做样品"_s, u"李销售"_s, QDateTime::currentDateTimeUtc())
                    .ok());
    };
    RequestDialog dialog(fixture.requests[0], environment);
    QTest::mouseClick(dialog.findChild<QPushButton*>(u"changeState"_s), Qt::LeftButton);
    QCOMPARE(asked, std::vector<qint64>{1});
    // Nothing tells the window what was chosen, so it has to read the request again once the
    // function returns.
    QCOMPARE(shownValue(dialog, u"state"_s), u"已拒绝（不做样品）"_s);
    QVERIFY2(
        historyLines(dialog).join(u'\n').contains(u"状态：新申请 → 已拒绝（原因：不做样品）"_s),
        qPrintable(historyLines(dialog).join(u'\n')));
}

void TestRequestDialog::customersOtherRequestsOpen() {
    Archive fixture;
    // The first and the third have the same mobile number once +86 and the spaces are dropped,
    // though their company names differ. Seen from the third, the list must hold the first, and
    // neither the second nor the third itself.
    QVERIFY(fixture.store({filledRequest(u"星河电子"_s, u"13800138000"_s),
                           filledRequest(u"月亮科技"_s, u"13900139000"_s),
                           filledRequest(u"星河电子有限公司"_s, u"+86 138 0013 8000"_s)}));
    RequestDialog dialog(fixture.requests[2], {.archive = &fixture.archive});
    auto* others = dialog.findChild<QTreeWidget*>(u"sameCustomer"_s);
    QCOMPARE(others->topLevelItemCount(), 1);
    QTreeWidgetItem* other = others->topLevelItem(0);
    QCOMPARE(other->text(0), fixture.requests[0].progress.reference);
    QCOMPARE(other->text(1), u"2026-12-14"_s);
    QCOMPARE(other->text(2), u"新申请"_s);
    QCOMPARE(other->text(3), u"星河电子"_s);

    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QVERIFY(fixture.requests[0].unseen);
    others->setCurrentItem(other);
    others->setFocus();
    QTest::keyClick(others, Qt::Key_Return);
    // The key click returns after the key is handled, so the other request must open as a child
    // window without waiting to be closed.
    auto* opened = dialog.findChild<RequestDialog*>();
    QVERIFY(opened);
    QCOMPARE(opened->request().id, 1);
    // Asked of the archive anew, because the copy in the fixture still says unseen.
    QVERIFY(!fixture.archive.request(1)->unseen);
    QCOMPARE(shownValue(*opened, u"edt_Company"_s), u"星河电子"_s);
    QVERIFY(!opened->findChild<QPushButton*>(u"nextRequest"_s)->isEnabled());
    opened->close();
}

void TestRequestDialog::stepsThroughThePagesRows() {
    const std::vector<ReceivedRequest> rows{filledRequest(u"甲公司"_s, u"1"_s),
                                            filledRequest(u"乙公司"_s, u"2"_s)};
    int at = 0;
    RequestViewEnvironment environment;
    // Past either end it gives nothing and leaves the position alone: from row 1 of two, a step of
    // 1 would reach 2, so the position stays 1.
    environment.step = [&](int step) -> std::optional<ReceivedRequest> {
        if (at + step < 0 || at + step >= int(rows.size()))
            return std::nullopt;
        at += step;
        return rows[std::size_t(at)];
    };
    RequestDialog dialog(rows[0], environment);
    dialog.show();
    // Active, not merely exposed: the Alt letters are shortcuts, and those work in the active
    // window.
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    // A button's Alt letter clicks it a moment later, as a click shows.
    QTest::keyClick(&dialog, Qt::Key_N, Qt::AltModifier);
    QTRY_COMPARE(shownValue(dialog, u"edt_Company"_s), u"乙公司"_s);
    QVERIFY(dialog.windowTitle().contains(u"乙公司"_s));
    QVERIFY(
        dialog.findChild<QPlainTextEdit*>(u"requestText"_s)->toPlainText().contains(u"乙公司"_s));
    QTest::keyClick(&dialog, Qt::Key_N, Qt::AltModifier);
    QTRY_COMPARE(shownValue(dialog, u"viewStatus"_s), u"这已是最后一份申请。"_s);
    QCOMPARE(shownValue(dialog, u"edt_Company"_s), u"乙公司"_s);
    // A note typed and not written down stays with its request.
    dialog.findChild<QPlainTextEdit*>(u"note"_s)->setPlainText(u"客户要 0402 封装"_s);
    QTest::keyClick(&dialog, Qt::Key_P, Qt::AltModifier);
    QTRY_VERIFY(shownValue(dialog, u"viewStatus"_s).startsWith(u"备注还没有记下"_s));
    // The position has not moved, so the window looks for an unsaved note before it asks for the
    // next row. Asking first would have left the page on row 0 with the window still on row 1.
    QCOMPARE(at, 1);
    dialog.findChild<QPlainTextEdit*>(u"note"_s)->clear();
    QTest::keyClick(&dialog, Qt::Key_P, Qt::AltModifier);
    QTRY_COMPARE(shownValue(dialog, u"edt_Company"_s), u"甲公司"_s);
    QCOMPARE(at, 0);
}

void TestRequestDialog::copiesWhatWebMailNeeds() {
    // 不填 is what a customer writes to leave the field out. It is no address, so the company's
    // address has to be taken instead.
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
    // Neither address can be used: one is empty and the other has nothing after the @. The maker's
    // own address is still there and must not fill the gap.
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
    // Written and read back without text mode, so the CRLF line ends are compared byte for byte on
    // any platform.
    const QByteArray raw = "From: requests@maker.example\r\nSubject: x\r\n\r\nbody\r\n";
    const QString original = dir.filePath(u"original.eml"_s);
    QFile file(original);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(raw) == raw.size());
    // Closed before the window copies it, as bytes still in the buffer would be missing from the
    // copy.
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

    // Without a function that finds the raw mail, saving gives a message and must not leave an
    // empty file behind.
    RequestDialog fromFile(requestOf(u"wang@xinghe.example"_s, {}), {});
    QVERIFY(fromFile.saveRawMailAs(dir.filePath(u"none.eml"_s)).contains(u"没有"_s));
    QVERIFY(!QFile::exists(dir.filePath(u"none.eml"_s)));
}

QTEST_MAIN(TestRequestDialog)
#include "tst_requestdialog.moc"
