#pragma once

// The fourteen checks of the required fields as the customer meets them, in their order: the
// field that gets the focus and the message. Stated apart from request/RequestMail.cpp, so that
// the tests of the request and of the window catch a change to either.
struct ExpectedFieldCheck {
    const char* field;
    const char* message;
};

inline constexpr ExpectedFieldCheck expectedFieldChecks[] = {
    {"edt_Count", "申请数量不可为空"},          {"edt_PrjectName", "项目名称不可为空"},
    {"mmo_Brief", "项目简介不得少于20个字"},    {"edt_Dur", "项目时间不可为空"},
    {"edt_Dosage", "预计用量不可为空"},         {"edt_Company", "企业名称不可为空"},
    {"edt_CompanyAddress", "公司地址不可为空"}, {"edt_CompanyPhone", "座机电话不可为空"},
    {"edt_CompanyEMail", "电子邮箱不可为空"},   {"edt_CompanyWeb", "企业网址不可为空"},
    {"edt_Proposer", "申请人不可为空"},         {"edt_Phone", "手机号码不可为空"},
    {"edt_EMail", "邮箱地址不可为空"},          {"edt_Address", "收货地址不可为空"},
};
