// The fourteen checks of a request's required fields, without a window: the message and the field
// of each, their order, and the brief's least length counted as RequestTexts holds it (a line
// break as two). And the fields as the maker's code finds them, by what they hold.
#include "request/RequestMail.h"
#include "support/RequiredFieldChecks.h"

#include <QTest>

#include <utility>

using namespace Qt::StringLiterals;

namespace {

// Exactly the 20 characters the brief needs.
const QString shortestBrief = u"为国网改造项目开发新一代智能电表需要样品"_s;

QString& textOf(RequestTexts& texts, QStringView control) {
    for (const RequestField& field : requestFields) {
        if (field.name == control)
            return texts.*field.text;
    }
    qFatal("no field %s", qPrintable(control.toString()));
}

} // namespace

class TestRequestMail : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void firstFailingFieldCheck_data();
    void firstFailingFieldCheck();
    void fieldByWhatItHolds_data();
    void fieldByWhatItHolds();
};

void TestRequestMail::firstFailingFieldCheck_data() {
    // Every field holds "x" and the brief `brief`; then the fields of `texts` ("control=text")
    // are set. An empty `control`: every check passes.
    QTest::addColumn<QString>("brief");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("message");

    QTest::newRow("all filled in") << shortestBrief << QStringList() << QString() << QString();
    for (const ExpectedFieldCheck& check : expectedFieldChecks) {
        const QString control = QString::fromLatin1(check.field);
        QTest::addRow("%s empty", check.field) << shortestBrief << QStringList{control + u'='}
                                               << control << QString::fromUtf8(check.message);
    }
    // Two neighbours failing at once: the earlier one speaks.
    for (std::size_t k = 0; k + 1 < std::size(expectedFieldChecks); ++k) {
        const ExpectedFieldCheck& first = expectedFieldChecks[k];
        const ExpectedFieldCheck& second = expectedFieldChecks[k + 1];
        QTest::addRow("%s before %s", first.field, second.field)
            << shortestBrief
            << QStringList{QString::fromLatin1(second.field) + u'=',
                           QString::fromLatin1(first.field) + u'='}
            << QString::fromLatin1(first.field) << QString::fromUtf8(first.message);
    }
    QStringList everyFieldEmpty;
    for (const RequestField& field : requestFields)
        everyFieldEmpty << field.name.toString() + u'=';
    QTest::newRow("nothing filled in")
        << QString() << everyFieldEmpty << u"edt_Count"_s << u"申请数量不可为空"_s;

    // Texts count as they stand: spaces are text.
    QTest::newRow("spaces are text")
        << shortestBrief << QStringList{u"edt_Count=   "_s, u"edt_Address= "_s} << QString()
        << QString();
    QTest::newRow("the fields without a check empty")
        << shortestBrief
        << QStringList{u"cbb_Model="_s,        u"edt_ModelNode="_s, u"cbb_Purpose="_s,
                       u"edt_MainBusiness="_s, u"cbb_Person="_s,    u"cbb_Region1="_s,
                       u"cbb_Region2="_s,      u"edt__Region3="_s,  u"cbb_Duty="_s,
                       u"mmo_OtherInfo="_s}
        << QString() << QString();

    const QString briefMessage = u"项目简介不得少于20个字"_s;
    QTest::newRow("19 characters")
        << shortestBrief.left(19) << QStringList() << u"mmo_Brief"_s << briefMessage;
    QTest::newRow("16 characters and 2 line breaks")
        << u"为国网改造项目\r\n开发新一代智能电表\r\n"_s << QStringList() << QString() << QString();
    QTest::newRow("15 characters and 2 line breaks")
        << u"为国网改造项目\r\n开发新一代智能表\r\n"_s << QStringList() << u"mmo_Brief"_s
        << briefMessage;
    // The memo's initial text: 11 characters and a line break.
    QTest::newRow("initial project description")
        << u"项目来源和内容简要说明\r\n"_s << QStringList() << u"mmo_Brief"_s << briefMessage;
    QTest::newRow("the brief before a later field")
        << u"短"_s << QStringList{u"edt_Dur="_s} << u"mmo_Brief"_s << briefMessage;
}

void TestRequestMail::firstFailingFieldCheck() {
    QFETCH(QString, brief);
    QFETCH(QStringList, texts);
    QFETCH(QString, control);
    QFETCH(QString, message);

    RequestTexts request;
    for (const RequestField& field : requestFields)
        request.*field.text = u"x"_s;
    request.mmo_Brief = brief;
    for (const QString& assignment : texts) {
        const qsizetype equals = assignment.indexOf(u'=');
        textOf(request, QStringView(assignment).left(equals)) = assignment.mid(equals + 1);
    }

    const std::optional<FieldCheckFailure> failure = ::firstFailingFieldCheck(request);
    QCOMPARE(failure.has_value(), !control.isEmpty());
    if (failure) {
        QCOMPARE(failure->control, control);
        QCOMPARE(failure->message, message);
    }
}

void TestRequestMail::fieldByWhatItHolds_data() {
    // An empty `control`: no field is found by that name.
    QTest::addColumn<QString>("domain");
    QTest::addColumn<QString>("control");

    // The fields the maker's code names, and names that must find none: a control's name,
    // another case, a heading, nothing.
    const std::pair<QStringView, QStringView> names[] = {
        {u"companyKind", u"cbb_Person"},
        {u"modelNote", u"edt_ModelNode"},
        {u"province", u"cbb_Region1"},
        {u"district", u"edt__Region3"},
        {u"applicantEmail", u"edt_EMail"},
        {u"companyEmail", u"edt_CompanyEMail"},
        {u"mobilePhone", u"edt_Phone"},
        {u"companyPhone", u"edt_CompanyPhone"},
        {u"cbb_Region1", {}},
        {u"Province", {}},
        {u"邮箱", {}},
        {{}, {}},
    };
    for (const auto& [domain, control] : names)
        QTest::addRow("%s", qPrintable(domain.isEmpty() ? u"(empty)"_s : domain.toString()))
            << domain.toString() << control.toString();
}

void TestRequestMail::fieldByWhatItHolds() {
    QFETCH(QString, domain);
    QFETCH(QString, control);

    const RequestField* field = findRequestField(domain);
    QCOMPARE(field ? field->name.toString() : QString(), control);
}

QTEST_GUILESS_MAIN(TestRequestMail)
#include "tst_requestmail.moc"
