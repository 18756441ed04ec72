// The draft with the window: restored at the start in the cascade's order, kept a pause after the
// typing stops and at once at the close, in the user's data folder only, silently.
#include "FormFixture.h"
#include "request/RequestDraft.h"
#include "settings/DateTimeValue.h"
#include "support/ReadOnlyFolder.h"

#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextCursor>
#include <QTimer>
#include <QtTest>

#include <optional>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// A draft as a customer leaves it: memos with every awkward character, a combo text of no list.
RequestTexts customerDraft(const QString& province, const QString& city) {
    RequestTexts texts;
    texts.cbb_Model = u"NV-900 定制"_s;
    texts.edt_ModelNode = u"加急"_s;
    texts.edt_Count = u"3"_s;
    texts.cbb_Purpose = u"量产"_s;
    texts.edt_PrjectName = u"  智能电表\t研发 "_s;
    texts.mmo_Brief = u"第一行\r\n\t缩进\u00a0不断行 𠀀😀\r\n\r\n"_s;
    texts.edt_Company = u"星河电子\u00a0有限公司"_s;
    texts.cbb_Person = u"民营企业"_s;
    texts.cbb_Region1 = province;
    texts.cbb_Region2 = city;
    texts.edt__Region3 = u"路南区"_s;
    texts.cbb_Duty = u"总工程师"_s;
    texts.edt_EMail = u"wang@xinghe.example"_s;
    texts.mmo_OtherInfo = u"请尽快寄出"_s;
    return texts;
}

QString& textOf(RequestTexts& texts, const QString& field) {
    for (const RequestField& each : requestFields) {
        if (each.name == field)
            return texts.*each.text;
    }
    throw std::logic_error("no such field");
}

QTimer* draftPause(TForm_Main& form) {
    return form.findChild<QTimer*>(u"draftPause"_s);
}

} // namespace

class TestDraftForm : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void restoredInCascadeOrder_data();
    void restoredInCascadeOrder();
    void restoredOnlyWhereTheFieldTakesIt_data();
    void restoredOnlyWhereTheFieldTakesIt();
    void keptOncePerPause();
    void keptAtCloseInUserFolderOnly();
    void failedWriteIsSilentAndRetried();
    void unusableDraftIsReplaced();
    void sentRequestStaysForNextStart();
    void longestTextsComeBack();
    void windowClosedLastIsKept_data();
    void windowClosedLastIsKept();
};

void TestDraftForm::restoredInCascadeOrder_data() {
    QTest::addColumn<QString>("province");
    QTest::addColumn<QString>("city");
    QTest::addColumn<int>("cities"); // the province's list, as the cascade fills it

    QTest::newRow("city not first of its list") << u"河北省"_s << u"唐山市"_s << 2;
    QTest::newRow("city of no list") << u"Shanghai"_s << u"Pudong"_s << 2;
    QTest::newRow("province of no list") << u"火星"_s << u"奥林匹斯"_s << 0;
}

void TestDraftForm::restoredInCascadeOrder() {
    QFETCH(QString, province);
    QFETCH(QString, city);
    QFETCH(int, cities);

    FormFixture fixture(sampleConfig());
    const RequestTexts draft = customerDraft(province, city);
    QVERIFY(writeDraft(fixture.draftPath(), draft));
    TForm_Main& form = fixture.createForm();
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    QCOMPARE(form.requestTexts(), draft);
    QCOMPARE(form.cbb_Region2->count(), cities);
    // The start is as it would be without a draft.
    QCOMPARE(fixture.boxes.count(), 0);
    QCOMPARE(form.ScrollBox1->verticalScrollBar()->value(), 0);
    QVERIFY(!draftPause(form)->isActive());
}

void TestDraftForm::restoredOnlyWhereTheFieldTakesIt_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("restored");

    QTest::newRow("digits in 申请数量") << u"edt_Count"_s << u"300"_s << true;
    QTest::newRow("words in the digits-only 申请数量")
        << u"edt_Count"_s << u"three hundred; DROP"_s << false;
    QTest::newRow("a space in the digits-only 预计用量") << u"edt_Dosage"_s << u"5 000"_s << false;
    QTest::newRow("full-width digits in 预计用量") << u"edt_Dosage"_s << u"５０００"_s << false;
    QTest::newRow("a line break in 项目时间") << u"edt_Dur"_s << u"6\r\n个月"_s << false;
    QTest::newRow("a line break in a combo box") << u"cbb_Duty"_s << u"经理\n总工"_s << false;
    QTest::newRow("a line edit at its longest")
        << u"edt_Company"_s << QString(longestFieldText, u'星') << true;
    QTest::newRow("longer than a line edit takes")
        << u"edt_Company"_s << QString(longestFieldText + 1, u'星') << false;
    QTest::newRow("longer than a combo box takes")
        << u"cbb_Model"_s << QString(longestFieldText + 1, u'N') << false;
    // A memo's line break is one character in the window.
    QTest::newRow("a memo at its longest, in line breaks")
        << u"mmo_OtherInfo"_s << u"\r\n"_s.repeated(longestFieldText) << true;
    QTest::newRow("longer than a memo takes")
        << u"mmo_OtherInfo"_s << QString(longestFieldText + 1, u'样') << false;
}

// A hand-edited draft brings nothing into a field that the field would refuse from the keyboard;
// the rest of the draft comes back.
void TestDraftForm::restoredOnlyWhereTheFieldTakesIt() {
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(bool, restored);

    FormFixture fixture(sampleConfig());
    RequestTexts fresh = fixture.createForm().requestTexts();
    RequestTexts draft = customerDraft(u"河北省"_s, u"唐山市"_s);
    textOf(draft, field) = text;
    QVERIFY(writeDraft(fixture.draftPath(), draft));

    RequestTexts shown = fixture.createForm().requestTexts();
    QCOMPARE(textOf(shown, field), restored ? text : textOf(fresh, field));
    textOf(shown, field) = text;
    QCOMPARE(shown, draft);
    QCOMPARE(fixture.boxes.count(), 0);
}

void TestDraftForm::keptOncePerPause() {
    FormFixture fixture(sampleConfig());
    TForm_Main& form = fixture.createForm();
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QTimer* pause = draftPause(form);
    QVERIFY(pause);
    QCOMPARE(pause->interval(), 2000);
    QVERIFY(pause->isSingleShot());

    // Each key starts the pause anew; nothing is written while the customer types.
    QTest::keyClicks(form.edt_Company, u"Xing"_s);
    QVERIFY(pause->isActive());
    QTest::keyClicks(form.cbb_Duty->lineEdit(), u"Chief"_s);
    QTest::keyClicks(form.mmo_OtherInfo, u"he"_s);
    QVERIFY(pause->isActive());
    QVERIFY(!QFile::exists(fixture.draftPath()));

    // The pause ends (made short here instead of waited for).
    pause->start(0);
    QTRY_VERIFY(!pause->isActive());
    QCOMPARE(readDraft(fixture.draftPath()), form.requestTexts());
    QVERIFY(readDraft(fixture.draftPath())->edt_Company.startsWith(u"Xing"_s));
    QCOMPARE(fixture.boxes.count(), 0);
}

void TestDraftForm::keptAtCloseInUserFolderOnly() {
    FormFixture fixture(sampleConfig());
    TForm_Main& form = fixture.createForm();
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // A start and a close with nothing typed leave nothing behind.
    form.close();
    QVERIFY(!QFile::exists(fixture.draftPath()));

    fixture.createForm().edt_Phone->setText(u"13800000000"_s);
    fixture.form->cbb_Region1->setCurrentIndex(1);
    fixture.form->close();
    const std::optional<RequestTexts> kept = readDraft(fixture.draftPath());
    QVERIFY(kept);
    QCOMPARE(kept->edt_Phone, u"13800000000"_s);
    QCOMPARE(kept->cbb_Region2, u"太原市"_s);
    QCOMPARE(QDir(fixture.folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{u"config.xml"_s});
#ifdef Q_OS_UNIX
    constexpr auto ownerReadWrite = QFile::ReadOwner | QFile::WriteOwner;
    QCOMPARE(QFile::permissions(fixture.draftPath()) & ~(QFile::ReadUser | QFile::WriteUser),
             ownerReadWrite);
    QCOMPARE(
        QFileInfo(fixture.draftPath()).dir().entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
        QStringList{u"draft.json"_s});
#endif

    // The next start shows it.
    QCOMPARE(fixture.createForm().requestTexts(), *kept);
}

void TestDraftForm::failedWriteIsSilentAndRetried() {
    FormFixture fixture(sampleConfig());
    TForm_Main& form = fixture.createForm();
    const QString folder = QFileInfo(fixture.draftPath()).absolutePath();
    QVERIFY(QDir().mkpath(folder));
    {
        const ReadOnlyFolder readOnly(folder);
        if (!readOnly.refusesWrites())
            QSKIP("cannot make a folder refuse writes here");
        form.edt_Company->setText(u"星河电子"_s);
        draftPause(form)->start(0);
        QTRY_VERIFY(!draftPause(form)->isActive());
        QVERIFY(!QFile::exists(fixture.draftPath()));
        QCOMPARE(fixture.boxes.count(), 0);
    }
    // The next change tries again, with all that was typed.
    form.edt_Proposer->setText(u"王小明"_s);
    form.close();
    const std::optional<RequestTexts> kept = readDraft(fixture.draftPath());
    QVERIFY(kept);
    QCOMPARE(kept->edt_Company, u"星河电子"_s);
    QCOMPARE(kept->edt_Proposer, u"王小明"_s);
    QCOMPARE(fixture.boxes.count(), 0);
}

void TestDraftForm::unusableDraftIsReplaced() {
    FormFixture fixture(sampleConfig());
    const RequestTexts fresh = fixture.createForm().requestTexts();
    QVERIFY(QDir().mkpath(QFileInfo(fixture.draftPath()).absolutePath()));
    QFile damaged(fixture.draftPath());
    QVERIFY(damaged.open(QIODevice::WriteOnly));
    damaged.write(R"({"version": 1, "fields": {"edt_Company": "星河)");
    damaged.close();

    TForm_Main& form = fixture.createForm();
    QCOMPARE(form.requestTexts(), fresh);
    QCOMPARE(fixture.boxes.count(), 0);
    form.edt_Company->setText(u"星河电子"_s);
    form.close();
    QCOMPARE(readDraft(fixture.draftPath()), form.requestTexts());
}

void TestDraftForm::sentRequestStaysForNextStart() {
    FormFixture fixture(sampleConfig());
    FormEnvironment environment = fixture.environment();
    environment.sendMail = [](const MailSettings&, const OutgoingMail&,
                              const std::function<void(const QString&)>&) {
        return true;
    };
    fixture.form = std::make_unique<TForm_Main>(environment);
    fillInCompletely(*fixture.form);
    // A customer who took a while over it.
    fixture.clock.current = fixture.clock.current.addSecs(90);
    fixture.form->btn_SendEMail->click();
    QCOMPARE(fixture.form->lastSendDaysSince1899(), toDateTimeValue(fixture.clock.now()));
    const RequestTexts sent = fixture.form->requestTexts();
    // Gone without a close, as in a crash.
    fixture.form.reset();

    QCOMPARE(fixture.createForm().requestTexts(), sent);
}

// A paste longer than a field takes is cut where it goes in, the memo saying so; what the window
// then holds, every field at its longest, comes back at the next start.
void TestDraftForm::longestTextsComeBack() {
    FormFixture fixture(sampleConfig());
    TForm_Main& form = fixture.createForm();
    for (QLineEdit* edit : form.findChildren<QLineEdit*>()) {
        const bool digits = edit == form.edt_Count || edit == form.edt_Dosage;
        edit->setText(QString(longestFieldText, digits ? u'7' : u'\u0001'));
    }
    form.mmo_Brief->setPlainText(u"样"_s.repeated(longestFieldText - 2) + u"\n\n"_s);
    QCOMPARE(fixture.boxes.count(), 0);

    // 400 000 characters pasted between the memo's first and second line.
    form.mmo_OtherInfo->setPlainText(u"首行\n末行"_s);
    QTextCursor cursor = form.mmo_OtherInfo->textCursor();
    cursor.setPosition(2);
    cursor.insertText(u"样品"_s.repeated(200000));
    QCOMPARE(form.mmo_OtherInfo->document()->characterCount() - 1, longestFieldText);
    const QString kept = form.mmo_OtherInfo->toPlainText();
    QVERIFY(kept.startsWith(u"首行样品"_s));
    QVERIFY(kept.endsWith(u"\n末行"_s));
    QCOMPARE(fixture.boxes.informations,
             QStringList{u"备注说明最多可填写32767个字符，超出的部分已删去。"_s});
    QCOMPARE(fixture.boxes.errors, QStringList());

    const RequestTexts typed = form.requestTexts();
    form.close();
    QCOMPARE(fixture.createForm().requestTexts(), typed);
}

void TestDraftForm::windowClosedLastIsKept_data() {
    QTest::addColumn<bool>("secondTypes");
    QTest::newRow("both typed") << true;
    QTest::newRow("the one closed last untouched") << false;
}

// Two windows of the program at once, on the same draft: each close leaves that window's texts,
// whatever it wrote before and whatever the other wrote since.
void TestDraftForm::windowClosedLastIsKept() {
    QFETCH(bool, secondTypes);

    FormFixture fixture(sampleConfig());
    TForm_Main first(fixture.environment());
    TForm_Main second(fixture.environment());
    const auto typeAndPause = [](TForm_Main& form, const QString& company) {
        form.edt_Company->setText(company);
        draftPause(form)->start(0);
        QTRY_VERIFY(!draftPause(form)->isActive());
    };
    if (secondTypes)
        typeAndPause(second, u"第二个窗口"_s);
    typeAndPause(first, u"第一个窗口"_s);
    QCOMPARE(readDraft(fixture.draftPath()), first.requestTexts());

    first.close();
    second.close();
    QCOMPARE(readDraft(fixture.draftPath()), second.requestTexts());
    QCOMPARE(fixture.boxes.count(), 0);
}

QTEST_MAIN(TestDraftForm)
#include "tst_draftform.moc"
