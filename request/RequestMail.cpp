#include "request/RequestMail.h"

#include <array>

using namespace Qt::StringLiterals;

namespace {

struct FieldCheck {
    QString RequestTexts::*field;
    QString control;
    QString message;
    qsizetype minimumLength = 1;
};

} // namespace

const std::array<RequestField, 24> requestFields{{
    {u"cbb_Model", &RequestTexts::cbb_Model},
    {u"edt_ModelNode", &RequestTexts::edt_ModelNode},
    {u"edt_Count", &RequestTexts::edt_Count},
    {u"cbb_Purpose", &RequestTexts::cbb_Purpose},
    {u"edt_PrjectName", &RequestTexts::edt_PrjectName},
    {u"mmo_Brief", &RequestTexts::mmo_Brief},
    {u"edt_Dur", &RequestTexts::edt_Dur},
    {u"edt_Dosage", &RequestTexts::edt_Dosage},
    {u"edt_Company", &RequestTexts::edt_Company},
    {u"edt_MainBusiness", &RequestTexts::edt_MainBusiness},
    {u"cbb_Person", &RequestTexts::cbb_Person},
    {u"cbb_Region1", &RequestTexts::cbb_Region1},
    {u"cbb_Region2", &RequestTexts::cbb_Region2},
    {u"edt__Region3", &RequestTexts::edt__Region3},
    {u"edt_CompanyAddress", &RequestTexts::edt_CompanyAddress},
    {u"edt_CompanyPhone", &RequestTexts::edt_CompanyPhone},
    {u"edt_CompanyEMail", &RequestTexts::edt_CompanyEMail},
    {u"edt_CompanyWeb", &RequestTexts::edt_CompanyWeb},
    {u"edt_Proposer", &RequestTexts::edt_Proposer},
    {u"cbb_Duty", &RequestTexts::cbb_Duty},
    {u"edt_Phone", &RequestTexts::edt_Phone},
    {u"edt_EMail", &RequestTexts::edt_EMail},
    {u"edt_Address", &RequestTexts::edt_Address},
    {u"mmo_OtherInfo", &RequestTexts::mmo_OtherInfo},
}};

std::optional<FieldCheckFailure> firstFailingFieldCheck(const RequestTexts& texts) {
    // In the order the user should put them right. Texts count exactly as they stand: spaces and
    // the fields' initial texts pass; a memo's line break counts as two.
    static const std::array<FieldCheck, 14> checks{{
        {&RequestTexts::edt_Count, u"edt_Count"_s, u"申请数量不可为空"_s},
        {&RequestTexts::edt_PrjectName, u"edt_PrjectName"_s, u"项目名称不可为空"_s},
        {&RequestTexts::mmo_Brief, u"mmo_Brief"_s, u"项目简介不得少于20个字"_s, 20},
        {&RequestTexts::edt_Dur, u"edt_Dur"_s, u"项目时间不可为空"_s},
        {&RequestTexts::edt_Dosage, u"edt_Dosage"_s, u"预计用量不可为空"_s},
        {&RequestTexts::edt_Company, u"edt_Company"_s, u"企业名称不可为空"_s},
        {&RequestTexts::edt_CompanyAddress, u"edt_CompanyAddress"_s, u"公司地址不可为空"_s},
        {&RequestTexts::edt_CompanyPhone, u"edt_CompanyPhone"_s, u"座机电话不可为空"_s},
        {&RequestTexts::edt_CompanyEMail, u"edt_CompanyEMail"_s, u"电子邮箱不可为空"_s},
        {&RequestTexts::edt_CompanyWeb, u"edt_CompanyWeb"_s, u"企业网址不可为空"_s},
        {&RequestTexts::edt_Proposer, u"edt_Proposer"_s, u"申请人不可为空"_s},
        {&RequestTexts::edt_Phone, u"edt_Phone"_s, u"手机号码不可为空"_s},
        {&RequestTexts::edt_EMail, u"edt_EMail"_s, u"邮箱地址不可为空"_s},
        {&RequestTexts::edt_Address, u"edt_Address"_s, u"收货地址不可为空"_s},
    }};
    for (const FieldCheck& check : checks) {
        if ((texts.*check.field).size() < check.minimumLength)
            return FieldCheckFailure{check.control, check.message};
    }
    return std::nullopt;
}

QString composeRequestSubject(const RequestTexts& texts) {
    return u"样品申请-"_s + texts.edt_Company + u'-' + texts.edt_Proposer;
}
