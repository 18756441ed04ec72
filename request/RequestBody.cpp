/*
 * Writes the request mail's body by walking one static table: a line's label, then for each field
 * its separator, the text picked through a member pointer, and the unit. composeRequestMail joins
 * that body with the subject and the reply address.
 */
#include "request/RequestBody.h"

using namespace Qt::StringLiterals;

QString bodySeparatorBefore(const RequestBodyField& field) {
    const QString tab = u"\t"_s;
    return field.label.isEmpty() ? tab : tab + field.label + tab;
}

const std::vector<RequestBodyLine>& requestBodyShape() {
    using T = RequestTexts;
    // Built on the first call and kept, so the returned reference stays valid. The order of the
    // entries is the order of the lines in the mail.
    static const std::vector<RequestBodyLine> shape{
        {u"样品申请"_s, {}},
        {u"样品型号"_s, {{&T::cbb_Model}, {&T::edt_ModelNode, u"备注内容"_s}}},
        {u"申请数量"_s, {{&T::edt_Count}}},
        {u"用    途"_s, {{&T::cbb_Purpose}}},
        {u"项目名称"_s, {{&T::edt_PrjectName}}},
        {u"项目简介"_s, {{&T::mmo_Brief}}},
        {u"项目时间"_s, {{&T::edt_Dur, {}, u"个月"_s}}},
        {u"预计用量"_s, {{&T::edt_Dosage}}},
        {{}, {}},
        {u"企业名称"_s, {{&T::edt_Company}}},
        {u"主营业务"_s, {{&T::edt_MainBusiness}}},
        {u"企业性质"_s, {{&T::cbb_Person}}},
        {u"所属地区"_s, {{&T::cbb_Region1}, {&T::cbb_Region2}, {&T::edt__Region3}}},
        {u"企业地址"_s, {{&T::edt_CompanyAddress}}},
        {u"企业座机"_s, {{&T::edt_CompanyPhone}}},
        {u"企业邮箱"_s, {{&T::edt_CompanyEMail}}},
        {u"企业网址"_s, {{&T::edt_CompanyWeb}}},
        {{}, {}},
        {u"申请人"_s, {{&T::edt_Proposer}}},
        {u"职务"_s, {{&T::cbb_Duty}}},
        {u"手机号码"_s, {{&T::edt_Phone}, {&T::edt_EMail, u"邮箱"_s}}},
        {u"收货地址"_s, {{&T::edt_Address}}},
        {{}, {}},
        {u"备注信息"_s, {{&T::mmo_OtherInfo}}},
    };
    return shape;
}

QString composeRequestBody(const RequestTexts& texts) {
    QString body;
    for (const RequestBodyLine& line : requestBodyShape()) {
        body += line.label;
        // An empty field keeps its tab, label and unit, so the line's layout does not change: a
        // duration of 6 gives 项目时间, a tab and 6个月, an empty one 项目时间, a tab and 个月.
        for (const RequestBodyField& field : line.fields)
            body += bodySeparatorBefore(field) + texts.*field.member + field.unit;
        body += u"\r\n"_s;
    }
    return body;
}

OutgoingMail composeRequestMail(const RequestTexts& texts) {
    return {
        .subject = composeRequestSubject(texts),
        .bodyText = composeRequestBody(texts),
        .replyTo = texts.edt_EMail,
    };
}
