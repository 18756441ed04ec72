// Submitting a request: the resend interval, the field checks in their order, the mail that
// arrives at a real SMTP server, and the record of the send in config.xml.
#include "FormFixture.h"
#include "MailSink.h"
#include "mail/LineBreaks.h"
#include "request/RequestBody.h"
#include "settings/DateTimeValue.h"
#include "support/MailTestAccount.h"
#include "support/RequiredFieldChecks.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

const QString expectedBody =
    u"样品申请\r\n"
    "样品型号\tNV-200\t备注内容\t加急\r\n"
    "申请数量\t3\r\n"
    "用    途\t量产\r\n"
    "项目名称\t智能电表研发\r\n"
    "项目简介\t为国网改造项目开发新一代智能电表，\r\n需要评估贵司的电阻和电容样品。\r\n"
    "项目时间\t六个月\r\n"
    "预计用量\t20000\r\n"
    "\r\n"
    "企业名称\t石家庄星河电子有限公司\r\n"
    "主营业务\t电能计量设备\r\n"
    "企业性质\t民营企业\r\n"
    "所属地区\t河北省\t唐山市\t路南区\r\n"
    "企业地址\t河北省唐山市路南区建设路1号\r\n"
    "企业座机\t0315-5550100\r\n"
    "企业邮箱\tinfo@xinghe.example\r\n"
    "企业网址\thttp://www.xinghe.example\r\n"
    "\r\n"
    "申请人\t王小明\r\n"
    "职务\t经理\r\n"
    "手机号码\t13800000000\t邮箱\twang@xinghe.example\r\n"
    "收货地址\t河北省唐山市路南区建设路1号研发部\r\n"
    "\r\n"
    "备注信息\t请尽快寄出\r\n"_s;

const QString sentMessage = u"邮件发送成功!"_s;
const QString resendMessage = u"您已发送过样品申请，请勿重复发送\r\n若需再次发送，请5分钟后再试"_s;

// A loopback port that nothing listens on.
quint16 closedPort() {
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    return server.serverPort();
}

QByteArray fileContent(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

MailSettings mailTo(quint16 port) {
    MailSettings mail = MailTestAccount().settings(port);
    mail.timeoutSeconds = 10;
    return mail;
}

// A window whose mail goes to the loopback port given, filled in completely by a customer who
// took a while over it.
// A clock that moves on by a second each time it is read, as a slow send sees it.
class TickingClock final : public Clock {
public:
    QDateTime now() const override {
        const QDateTime read = current;
        current = current.addSecs(1);
        return read;
    }
    mutable QDateTime current = QDateTime(QDate(2026, 12, 15), QTime(10, 0));
};

TForm_Main& filledInForm(FormFixture& fixture, quint16 mailPort) {
    TForm_Main& form = fixture.createForm(mailTo(mailPort));
    fillInCompletely(form);
    fixture.clock.current = fixture.clock.current.addSecs(90);
    return form;
}

} // namespace

class TestSubmit : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void bodyAndSubject();
    void fieldChecks_data();
    void fieldChecks();
    void completeRequestArrives();
    void memoTextsArriveAsTyped_data();
    void memoTextsArriveAsTyped();
    void resendInterval_data();
    void resendInterval();
    void storedSendTime_data();
    void storedSendTime();
    void resendIntervalBoundary_data();
    void resendIntervalBoundary();
    void gb2312ConfigSurvivesASend();
    void failedDeliveryStartsNoInterval();
    void oneSendReadsTheClockOnce();
    void failedCheckOfAControlTheWindowLacks();

private:
    struct Session {
        FormFixture fixture{sampleConfig()};
        MailSink sink;
        TForm_Main* form = nullptr;
    };
    // A window whose mail goes to a fresh mail sink, with every field filled in.
    bool startSession(Session& session);

    QTemporaryDir m_outbox;
};

void TestSubmit::init() {
    QVERIFY(m_outbox.isValid());
}

bool TestSubmit::startSession(Session& session) {
    const QString outbox =
        m_outbox.filePath(QString::number(QRandomGenerator::global()->generate()));
    if (!session.sink.start(outbox, {})) {
        qWarning() << session.sink.errorText();
        return false;
    }
    session.form = &filledInForm(session.fixture, session.sink.port());
    return true;
}

void TestSubmit::bodyAndSubject() {
    FormFixture fixture(sampleConfig());
    TForm_Main& form = fixture.createForm();
    fillInCompletely(form);

    RequestTexts texts;
    texts.cbb_Model = u"NV-200"_s;
    texts.edt_ModelNode = u"加急"_s;
    texts.edt_Count = u"3"_s;
    texts.cbb_Purpose = u"量产"_s;
    texts.edt_PrjectName = u"智能电表研发"_s;
    texts.mmo_Brief =
        withCrLfBreaks(u"为国网改造项目开发新一代智能电表，\n需要评估贵司的电阻和电容样品。"_s);
    texts.edt_Dur = u"六"_s;
    texts.edt_Dosage = u"20000"_s;
    texts.edt_Company = u"石家庄星河电子有限公司"_s;
    texts.edt_MainBusiness = u"电能计量设备"_s;
    texts.cbb_Person = u"民营企业"_s;
    texts.cbb_Region1 = u"河北省"_s;
    texts.cbb_Region2 = u"唐山市"_s;
    texts.edt__Region3 = u"路南区"_s;
    texts.edt_CompanyAddress = u"河北省唐山市路南区建设路1号"_s;
    texts.edt_CompanyPhone = u"0315-5550100"_s;
    texts.edt_CompanyEMail = u"info@xinghe.example"_s;
    texts.edt_CompanyWeb = u"http://www.xinghe.example"_s;
    texts.edt_Proposer = u"王小明"_s;
    texts.cbb_Duty = u"经理"_s;
    texts.edt_Phone = u"13800000000"_s;
    texts.edt_EMail = u"wang@xinghe.example"_s;
    texts.edt_Address = u"河北省唐山市路南区建设路1号研发部"_s;
    texts.mmo_OtherInfo = u"请尽快寄出"_s;
    QCOMPARE(composeRequestBody(texts).split(u"\r\n"_s), expectedBody.split(u"\r\n"_s));
    QCOMPARE(composeRequestSubject(texts), u"样品申请-石家庄星河电子有限公司-王小明"_s);

    // The memos' initial texts end with a line break, which leaves an empty line in the body.
    RequestTexts initial;
    initial.mmo_Brief = withCrLfBreaks(u"项目来源和内容简要说明\n"_s);
    QVERIFY(composeRequestBody(initial).contains(
        u"项目简介\t项目来源和内容简要说明\r\n\r\n项目时间\t个月\r\n"_s));
    QCOMPARE(initial.mmo_Brief.size(), 13);
}

void TestSubmit::fieldChecks_data() {
    QTest::addColumn<QStringList>("cleared");
    QTest::addColumn<QString>("briefText");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focused");

    const QString validBrief = u"为国网改造项目开发新一代智能电表需要样品"_s; // 20 characters
    const QString shortBrief = u"短"_s;
    const auto& checks = expectedFieldChecks;
    const auto isBrief = [](const char* field) {
        return qstrcmp(field, "mmo_Brief") == 0;
    };
    for (const auto& check : checks) {
        if (!isBrief(check.field))
            QTest::newRow(check.field)
                << QStringList{QString::fromLatin1(check.field)} << validBrief
                << QString::fromUtf8(check.message) << QString::fromLatin1(check.field);
    }
    // Two neighbours failing at once: the earlier one speaks.
    for (std::size_t k = 0; k + 1 < std::size(checks); ++k) {
        QStringList cleared;
        QString brief = validBrief;
        for (const char* field : {checks[k].field, checks[k + 1].field}) {
            if (isBrief(field))
                brief = shortBrief;
            else
                cleared << QString::fromLatin1(field);
        }
        QTest::addRow("%s before %s", checks[k].field, checks[k + 1].field)
            << cleared << brief << QString::fromUtf8(checks[k].message)
            << QString::fromLatin1(checks[k].field);
    }

    QTest::newRow("initial project description") << QStringList() << u"项目来源和内容简要说明\n"_s
                                                 << u"项目简介不得少于20个字"_s << u"mmo_Brief"_s;
    QTest::newRow("19 characters")
        << QStringList() << validBrief.left(19) << u"项目简介不得少于20个字"_s << u"mmo_Brief"_s;
    QTest::newRow("only the first of several")
        << QStringList{u"edt_Address"_s, u"edt_Company"_s, u"edt_Dosage"_s} << validBrief
        << u"预计用量不可为空"_s << u"edt_Dosage"_s;
    // A leading "+" fills the field with spaces instead of clearing it: spaces count as text.
    QTest::newRow("spaces are text")
        << QStringList{u"+edt_Company"_s, u"+edt_Phone"_s, u"edt_Address"_s} << validBrief
        << u"收货地址不可为空"_s << u"edt_Address"_s;
    QTest::newRow("the brief comes before later fields")
        << QStringList{u"edt_Dur"_s} << u"短"_s << u"项目简介不得少于20个字"_s << u"mmo_Brief"_s;
    // A line break counts as two characters. An empty "focused": every check passed, and the
    // request went on to its delivery.
    QTest::newRow("16 characters and 2 line breaks")
        << QStringList() << u"为国网改造项目\n开发新一代智能电表\n"_s << u"连接失败,请重试!"_s
        << QString();
    QTest::newRow("15 characters and 2 line breaks")
        << QStringList() << u"为国网改造项目\n开发新一代智能表\n"_s << u"项目简介不得少于20个字"_s
        << u"mmo_Brief"_s;
}

void TestSubmit::fieldChecks() {
    QFETCH(QStringList, cleared);
    QFETCH(QString, briefText);
    QFETCH(QString, message);
    QFETCH(QString, focused);

    // No server is reachable: a request that passed every check would say so.
    FormFixture fixture(sampleConfig());
    TForm_Main& form = filledInForm(fixture, closedPort());
    form.mmo_Brief->setPlainText(briefText);
    for (const QString& name : cleared) {
        const bool spaces = name.startsWith(u'+');
        form.findChild<QLineEdit*>(spaces ? name.mid(1) : name)
            ->setText(spaces ? u"   "_s : QString());
    }
    const QByteArray before = fileContent(fixture.configPath());

    form.btn_SendEMail->click();
    QCOMPARE(fixture.boxes.informations, QStringList{message});
    QCOMPARE(fixture.boxes.errors, QStringList());
    if (!focused.isEmpty())
        QCOMPARE(form.focusWidget()->objectName(), focused);
    QCOMPARE(fileContent(fixture.configPath()), before);
}

void TestSubmit::completeRequestArrives() {
    Session session;
    QVERIFY(startSession(session));
    TForm_Main& form = *session.form;
    FormFixture& fixture = session.fixture;
    const QStringList textsBefore = {form.edt_Company->text(), form.mmo_Brief->toPlainText()};

    // While the mail is on its way the window takes no input and shows that it is busy.
    bool disabledDuringDelivery = false;
    bool waitCursorDuringDelivery = false;
    form.btn_SendEMail->setFocus(); // as the user's click gives it
    QTimer::singleShot(0, &form, [&] {
        disabledDuringDelivery = !form.isEnabled();
        waitCursorDuringDelivery = QApplication::overrideCursor() &&
                                   QApplication::overrideCursor()->shape() == Qt::WaitCursor;
    });
    form.btn_SendEMail->click();
    QCOMPARE(fixture.boxes.informations, QStringList{sentMessage});
    QCOMPARE(fixture.boxes.errors, QStringList());
    QVERIFY(disabledDuringDelivery);
    QVERIFY(waitCursorDuringDelivery);
    QVERIFY(form.isEnabled());
    QVERIFY(!QApplication::overrideCursor());
    QCOMPARE(form.focusWidget(), form.btn_SendEMail);

    const QStringList received = session.sink.receivedFiles();
    QCOMPARE(received.size(), 1);
    const QJsonObject mail = MailSink::readMail(received.first());
    QCOMPARE(mail[u"subject"_s].toString(), u"样品申请-石家庄星河电子有限公司-王小明"_s);
    QCOMPARE(mail[u"from"_s].toString(), u"sender@example.com"_s);
    QCOMPARE(mail[u"to"_s].toString(), u"samples@example.com"_s);
    QCOMPARE(mail[u"replyTo"_s].toString(), u"wang@xinghe.example"_s); // edt_EMail
    QCOMPARE(mail[u"charset"_s].toString(), u"gb2312"_s);
    QCOMPARE(mail[u"body"_s].toString().split(u"\r\n"_s), expectedBody.split(u"\r\n"_s));

    // The send is remembered, in memory and in the file, and the form keeps what was entered.
    QCOMPARE(fromDateTimeValue(form.lastSendDaysSince1899()), fixture.clock.now());
    QVERIFY(fileContent(fixture.configPath()).contains("sendDateTime=\"2026/12/15 10:01:30\""));
    QCOMPARE((QStringList{form.edt_Company->text(), form.mmo_Brief->toPlainText()}), textsBefore);
}

void TestSubmit::memoTextsArriveAsTyped_data() {
    QTest::addColumn<QString>("memo");
    QTest::addColumn<QString>("typed");  // keys; U+2028 stands for Shift+Enter
    QTest::addColumn<QString>("pasted"); // then put in as a paste does
    QTest::addColumn<QString>("line");   // the body line that carries the memo

    QTest::newRow("no-break space")
        << u"mmo_Brief"_s << u"NV-200\u00a0for the meters of a grid project"_s << QString()
        << u"项目简介\tNV-200\u00a0for the meters of a grid project"_s;
    QTest::newRow("tab") << u"mmo_OtherInfo"_s << u"Ship"_s << u"\tto the lab"_s
                         << u"备注信息\tShip\tto the lab"_s;
    QTest::newRow("Enter and Shift+Enter") << u"mmo_OtherInfo"_s << u"one\ntwo\u2028three"_s
                                           << QString() << u"备注信息\tone\r\ntwo\r\nthree"_s;
}

void TestSubmit::memoTextsArriveAsTyped() {
    QFETCH(QString, memo);
    QFETCH(QString, typed);
    QFETCH(QString, pasted);
    QFETCH(QString, line);

    Session session;
    QVERIFY(startSession(session));
    auto* target = session.form->findChild<QPlainTextEdit*>(memo);
    QVERIFY(target);
    target->clear();
    for (const QChar key : std::as_const(typed)) {
        if (key == u'\n')
            QTest::keyClick(target, Qt::Key_Return);
        else if (key == QChar::LineSeparator)
            QTest::keyClick(target, Qt::Key_Return, Qt::ShiftModifier);
        else
            QTest::keyClicks(target, QString(key));
    }
    target->insertPlainText(pasted);

    session.form->btn_SendEMail->click();
    QCOMPARE(session.fixture.boxes.informations, QStringList{sentMessage});
    const QStringList received = session.sink.receivedFiles();
    QCOMPARE(received.size(), 1);
    const QString body = MailSink::readMail(received.first())[u"body"_s].toString();
    QVERIFY2(body.contains(u"\r\n"_s + line + u"\r\n"_s), qPrintable(body));
}

void TestSubmit::resendInterval_data() {
    QTest::addColumn<int>("secondsLater");
    QTest::addColumn<bool>("restarted");
    QTest::addColumn<bool>("refused");
    QTest::newRow("4:59 later") << 299 << false << true;
    QTest::newRow("5:01 later") << 301 << false << false;
    QTest::newRow("4:59 later, after a restart") << 299 << true << true;
    QTest::newRow("5:01 later, after a restart") << 301 << true << false;
}

void TestSubmit::resendInterval() {
    QFETCH(int, secondsLater);
    QFETCH(bool, restarted);
    QFETCH(bool, refused);

    Session session;
    QVERIFY(startSession(session));
    FormFixture& fixture = session.fixture;
    session.form->btn_SendEMail->click();
    QCOMPARE(fixture.boxes.informations, QStringList{sentMessage});

    if (restarted) {
        fixture.form.reset();
        fillInCompletely(fixture.createForm(mailTo(session.sink.port())));
    }
    fixture.boxes.clear();
    fixture.clock.current = fixture.clock.current.addSecs(secondsLater);
    fixture.form->btn_SendEMail->click();
    QCOMPARE(fixture.boxes.informations, QStringList{refused ? resendMessage : sentMessage});
    QCOMPARE(session.sink.receivedFiles().size(), refused ? 1 : 2);
}

void TestSubmit::storedSendTime_data() {
    QTest::addColumn<QByteArray>("sendDateTime");
    QTest::addColumn<bool>("refused");
    // The click comes at 2026/12/15 10:01:30.
    QTest::newRow("2 minutes ago") << QByteArray("2026/12/15 09:59:30") << true;
    QTest::newRow("just now") << QByteArray("2026/12/15 10:01:30") << true;
    // A clock that ran ahead recorded these; they must not block requests until then.
    QTest::newRow("an hour ahead") << QByteArray("2026/12/15 11:01:30") << false;
    QTest::newRow("in 2030") << QByteArray("2030/01/01 08:00:00") << false;
}

void TestSubmit::storedSendTime() {
    QFETCH(QByteArray, sendDateTime);
    QFETCH(bool, refused);

    Session session;
    session.fixture.writeConfig(
        sampleConfig().replace("<SAMPLE>", "<SAMPLE sendDateTime=\"" + sendDateTime + "\">"));
    QVERIFY(startSession(session));
    session.form->btn_SendEMail->click();
    QCOMPARE(session.fixture.boxes.informations,
             QStringList{refused ? resendMessage : sentMessage});
    QCOMPARE(session.sink.receivedFiles().size(), refused ? 0 : 1);
}

void TestSubmit::resendIntervalBoundary_data() {
    QTest::addColumn<int>("msecsLater");
    QTest::addColumn<bool>("refused");
    QTest::newRow("a millisecond short of 5:00") << 299'999 << true;
    QTest::newRow("5:00 to the millisecond") << 300'000 << false;
}

// Five minutes are enough. The minutes are a product of day values, in floating point: only just
// after their zero, 1899/12/30 00:00, does exactly five minutes give a product of exactly 5. On
// a day of today the difference of two day values is rounded far more coarsely, and lands a hair
// on either side of 5.
void TestSubmit::resendIntervalBoundary() {
    QFETCH(int, msecsLater);
    QFETCH(bool, refused);

    Session session;
    session.fixture.writeConfig(
        sampleConfig().replace("<SAMPLE>", "<SAMPLE sendDateTime=\"1899/12/30 00:00:00\">"));
    QVERIFY(startSession(session));
    QCOMPARE(session.form->lastSendDaysSince1899(), 0.0);
    session.fixture.clock.current =
        QDateTime(QDate(1899, 12, 30), QTime(0, 0)).addMSecs(msecsLater);
    session.form->btn_SendEMail->click();
    QCOMPARE(session.fixture.boxes.informations,
             QStringList{refused ? resendMessage : sentMessage});
    QCOMPARE(session.sink.receivedFiles().size(), refused ? 0 : 1);
}

void TestSubmit::gb2312ConfigSurvivesASend() {
    const auto entries = [](const QComboBox* comboBox) {
        QStringList texts;
        for (int i = 0; i < comboBox->count(); ++i)
            texts << comboBox->itemText(i);
        return texts;
    };
    const QStringList models{u"甲型"_s, u"乙型"_s};
    const QStringList provinces{u"北京市"_s, u"河北省"_s};

    Session session;
    FormFixture& fixture = session.fixture;
    fixture.writeConfig(
        fileContent(QStringLiteral(TEST_FIXTURES_DIR "/settings/encodings/gb2312.xml")));
    QVERIFY(startSession(session));
    QCOMPARE(entries(session.form->cbb_Model), models);
    session.form->btn_SendEMail->click();
    QCOMPARE(fixture.boxes.informations, QStringList{sentMessage});

    // Still the maker's GB2312 file, and the next start finds the same lists in it.
    const QByteArray saved = fileContent(fixture.configPath());
    QVERIFY(saved.startsWith("<?xml version=\"1.0\" encoding=\"GB2312\"?>"));
    QVERIFY(saved.contains("items=\"\xBC\xD7\xD0\xCD|\xD2\xD2\xD0\xCD\""));
    fixture.form.reset();
    fixture.boxes.clear();
    TForm_Main& restarted = fixture.createForm();
    QCOMPARE(fixture.boxes.errors, QStringList());
    QCOMPARE(entries(restarted.cbb_Model), models);
    QCOMPARE(entries(restarted.cbb_Region1), provinces);
}

void TestSubmit::failedDeliveryStartsNoInterval() {
    FormFixture fixture(sampleConfig());
    TForm_Main& form = filledInForm(fixture, closedPort());
    const double before = form.lastSendDaysSince1899();
    const QByteArray config = fileContent(fixture.configPath());

    form.btn_SendEMail->click();
    QCOMPARE(fixture.boxes.informations, QStringList{u"连接失败,请重试!"_s});
    QCOMPARE(form.lastSendDaysSince1899(), before);
    QCOMPARE(fileContent(fixture.configPath()), config);
    QVERIFY(form.isEnabled());

    // The user may try again at once.
    fixture.boxes.clear();
    form.btn_SendEMail->click();
    QCOMPARE(fixture.boxes.informations, QStringList{u"连接失败,请重试!"_s});
}

// The time that passed the resend check is the time of the send, in memory and in config.xml.
void TestSubmit::oneSendReadsTheClockOnce() {
    FormFixture fixture(sampleConfig());
    TickingClock clock;
    FormEnvironment environment = fixture.environment();
    environment.clock = &clock;
    environment.sendMail = [](const MailSettings&, const OutgoingMail&,
                              const std::function<void(const QString&)>&) {
        return true;
    };
    fixture.form = std::make_unique<TForm_Main>(environment);
    fillInCompletely(*fixture.form);
    clock.current = QDateTime(QDate(2026, 12, 15), QTime(11, 0));

    fixture.form->btn_SendEMail->click();
    QCOMPARE(fixture.boxes.errors, QStringList());
    QCOMPARE(fromDateTimeValue(fixture.form->lastSendDaysSince1899()),
             QDateTime(QDate(2026, 12, 15), QTime(11, 0)));
    QVERIFY(fileContent(fixture.configPath()).contains("sendDateTime=\"2026/12/15 11:00:00\""));
}

// A check that names a control the window does not hold still tells the user what is missing.
void TestSubmit::failedCheckOfAControlTheWindowLacks() {
    FormFixture fixture(sampleConfig());
    TForm_Main& form = filledInForm(fixture, closedPort());
    form.edt_Count->clear();
    form.edt_Count->setObjectName(u"renamed"_s);

    form.btn_SendEMail->click();
    QCOMPARE(fixture.boxes.informations, QStringList{u"申请数量不可为空"_s});
    QCOMPARE(fixture.boxes.errors, QStringList());
}

QTEST_MAIN(TestSubmit)
#include "tst_submit.moc"
