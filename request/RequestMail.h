#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

// The texts of the form's controls as the user left them, memo line breaks as CR LF. Members
// carry the names of the controls they come from.
struct RequestTexts {
    QString cbb_Model;
    QString edt_ModelNode;
    QString edt_Count;
    QString cbb_Purpose;
    QString edt_PrjectName;
    QString mmo_Brief;
    QString edt_Dur;
    QString edt_Dosage;
    QString edt_Company;
    QString edt_MainBusiness;
    QString cbb_Person;
    QString cbb_Region1;
    QString cbb_Region2;
    QString edt__Region3;
    QString edt_CompanyAddress;
    QString edt_CompanyPhone;
    QString edt_CompanyEMail;
    QString edt_CompanyWeb;
    QString edt_Proposer;
    QString cbb_Duty;
    QString edt_Phone;
    QString edt_EMail;
    QString edt_Address;
    QString mmo_OtherInfo;

    bool operator==(const RequestTexts&) const = default;
};

// The most characters a field of the window takes: a line edit's own limit, to which the memos
// are held too (a memo's line break counts as one there, as two in RequestTexts).
constexpr int longestFieldText = 32767;

// Whether a field's text may span lines: a memo's may, an edit box's or a list's is one line.
enum class FieldKind : unsigned char { OneLine, Memo };

// The form's four groups, in its order; each field belongs to one (its group box in the window).
enum class FieldGroup : unsigned char { Sample, Company, Applicant, Other };

// The groups' titles as the form's group boxes carry them.
constexpr QStringView fieldGroupTitle(FieldGroup group) {
    switch (group) {
    case FieldGroup::Sample:
        return u"样品申请及应用信息";
    case FieldGroup::Company:
        return u"企业信息";
    case FieldGroup::Applicant:
        return u"申请人信息";
    case FieldGroup::Other:
        break;
    }
    return u"其它信息";
}

inline constexpr std::array<FieldGroup, 4> fieldGroups{FieldGroup::Sample, FieldGroup::Company,
                                                       FieldGroup::Applicant, FieldGroup::Other};

// A field of the request, with everything the program says of it in one place: the control's
// name (also the draft's key and the archive's column), the name the maker's code knows it by,
// where RequestTexts keeps its text, its kind, its group in the form, its heading in a table of
// requests, and for a required field the check before sending.
struct RequestField {
    QStringView name;
    // What the field holds, in English words ("province" for cbb_Region1): the maker's code
    // reaches a field by it (requestField(u"province")), the customer's window by the control.
    QStringView domain;
    QString RequestTexts::*text;
    FieldKind kind;
    FieldGroup group;
    QStringView heading;
    // A text with fewer characters than this is refused, and `refusal` tells the user why; 0 for
    // a field that may stay empty. Texts count as they stand: spaces and the field's initial text
    // pass, a memo's line break counts as two.
    qsizetype leastLength = 0;
    QStringView refusal = {};
};

// Every field, in the order of the form: the order the mail's body holds them, the table of
// requests shows them and the checks run in (the order the user should put them right).
inline constexpr std::array<RequestField, 24> requestFields{{
    {u"cbb_Model", u"model", &RequestTexts::cbb_Model, FieldKind::OneLine, FieldGroup::Sample,
     u"样品型号"},
    {u"edt_ModelNode", u"modelNote", &RequestTexts::edt_ModelNode, FieldKind::OneLine,
     FieldGroup::Sample, u"备注内容"},
    {u"edt_Count", u"quantity", &RequestTexts::edt_Count, FieldKind::OneLine, FieldGroup::Sample,
     u"申请数量", 1, u"申请数量不可为空"},
    {u"cbb_Purpose", u"purpose", &RequestTexts::cbb_Purpose, FieldKind::OneLine, FieldGroup::Sample,
     u"用途"},
    {u"edt_PrjectName", u"projectName", &RequestTexts::edt_PrjectName, FieldKind::OneLine,
     FieldGroup::Sample, u"项目名称", 1, u"项目名称不可为空"},
    {u"mmo_Brief", u"projectBrief", &RequestTexts::mmo_Brief, FieldKind::Memo, FieldGroup::Sample,
     u"项目简介", 20, u"项目简介不得少于20个字"},
    {u"edt_Dur", u"projectMonths", &RequestTexts::edt_Dur, FieldKind::OneLine, FieldGroup::Sample,
     u"项目时间（个月）", 1, u"项目时间不可为空"},
    {u"edt_Dosage", u"expectedUsage", &RequestTexts::edt_Dosage, FieldKind::OneLine,
     FieldGroup::Sample, u"预计用量", 1, u"预计用量不可为空"},
    {u"edt_Company", u"companyName", &RequestTexts::edt_Company, FieldKind::OneLine,
     FieldGroup::Company, u"企业名称", 1, u"企业名称不可为空"},
    {u"edt_MainBusiness", u"mainBusiness", &RequestTexts::edt_MainBusiness, FieldKind::OneLine,
     FieldGroup::Company, u"主营业务"},
    {u"cbb_Person", u"companyKind", &RequestTexts::cbb_Person, FieldKind::OneLine,
     FieldGroup::Company, u"企业性质"},
    {u"cbb_Region1", u"province", &RequestTexts::cbb_Region1, FieldKind::OneLine,
     FieldGroup::Company, u"所属地区（省）"},
    {u"cbb_Region2", u"city", &RequestTexts::cbb_Region2, FieldKind::OneLine, FieldGroup::Company,
     u"所属地区（市）"},
    {u"edt__Region3", u"district", &RequestTexts::edt__Region3, FieldKind::OneLine,
     FieldGroup::Company, u"所属地区（区县）"},
    {u"edt_CompanyAddress", u"companyAddress", &RequestTexts::edt_CompanyAddress,
     FieldKind::OneLine, FieldGroup::Company, u"企业地址", 1, u"公司地址不可为空"},
    {u"edt_CompanyPhone", u"companyPhone", &RequestTexts::edt_CompanyPhone, FieldKind::OneLine,
     FieldGroup::Company, u"企业座机", 1, u"座机电话不可为空"},
    {u"edt_CompanyEMail", u"companyEmail", &RequestTexts::edt_CompanyEMail, FieldKind::OneLine,
     FieldGroup::Company, u"企业邮箱", 1, u"电子邮箱不可为空"},
    {u"edt_CompanyWeb", u"companyWebsite", &RequestTexts::edt_CompanyWeb, FieldKind::OneLine,
     FieldGroup::Company, u"企业网址", 1, u"企业网址不可为空"},
    {u"edt_Proposer", u"applicant", &RequestTexts::edt_Proposer, FieldKind::OneLine,
     FieldGroup::Applicant, u"申请人", 1, u"申请人不可为空"},
    {u"cbb_Duty", u"jobTitle", &RequestTexts::cbb_Duty, FieldKind::OneLine, FieldGroup::Applicant,
     u"职务"},
    {u"edt_Phone", u"mobilePhone", &RequestTexts::edt_Phone, FieldKind::OneLine,
     FieldGroup::Applicant, u"手机号码", 1, u"手机号码不可为空"},
    {u"edt_EMail", u"applicantEmail", &RequestTexts::edt_EMail, FieldKind::OneLine,
     FieldGroup::Applicant, u"邮箱", 1, u"邮箱地址不可为空"},
    {u"edt_Address", u"shippingAddress", &RequestTexts::edt_Address, FieldKind::OneLine,
     FieldGroup::Applicant, u"收货地址", 1, u"收货地址不可为空"},
    {u"mmo_OtherInfo", u"otherNotes", &RequestTexts::mmo_OtherInfo, FieldKind::Memo,
     FieldGroup::Other, u"备注信息"},
}};

constexpr bool holdsLineBreaks(const RequestField& field) {
    return field.kind == FieldKind::Memo;
}

// The field whose text RequestTexts keeps in `text`.
constexpr const RequestField& requestField(QString RequestTexts::*text) {
    for (const RequestField& field : requestFields) {
        if (field.text == text)
            return field;
    }
    throw "every member of RequestTexts is a field";
}

constexpr bool sameFieldName(QStringView a, QStringView b) {
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i] != b[i])
            return false;
    }
    return true;
}

// The field of that domain name, or null. For a name the code spells out, requestField().
constexpr const RequestField* findRequestField(QStringView domain) {
    for (const RequestField& field : requestFields) {
        if (sameFieldName(field.domain, domain))
            return &field;
    }
    return nullptr;
}

// The field of that domain name, found while compiling: a name of no field does not build.
consteval const RequestField& requestField(QStringView domain) {
    if (const RequestField* field = findRequestField(domain))
        return *field;
    throw "no field has this domain name";
}

// Each name once, the domain names in camelCase ASCII, so that either picks out one field.
constexpr bool fieldNamesAreDistinct() {
    for (std::size_t i = 0; i < requestFields.size(); ++i) {
        const QStringView domain = requestFields[i].domain;
        if (domain.isEmpty() || domain[0] < u'a' || domain[0] > u'z')
            return false;
        for (qsizetype at = 0; at < domain.size(); ++at) {
            const QChar c = domain[at];
            if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')))
                return false;
        }
        for (std::size_t j = 0; j < i; ++j) {
            if (sameFieldName(requestFields[j].name, requestFields[i].name) ||
                sameFieldName(requestFields[j].domain, domain))
                return false;
        }
    }
    return true;
}
static_assert(fieldNamesAreDistinct());

// The first required field that is not filled in: the control's name and what to tell the user.
struct FieldCheckFailure {
    QString control;
    QString message;
};

std::optional<FieldCheckFailure> firstFailingFieldCheck(const RequestTexts& texts);

QString composeRequestSubject(const RequestTexts& texts);
