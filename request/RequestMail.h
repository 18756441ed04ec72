#pragma once

#include <QString>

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

// A field of the request: its control's name and where RequestTexts keeps its text.
struct RequestField {
    QStringView name;
    QString RequestTexts::*text;
};

// Every field, in the order of the form.
extern const std::array<RequestField, 24> requestFields;

// The first required field that is not filled in: the control's name and what to tell the user.
struct FieldCheckFailure {
    QString control;
    QString message;
};

std::optional<FieldCheckFailure> firstFailingFieldCheck(const RequestTexts& texts);

QString composeRequestSubject(const RequestTexts& texts);
