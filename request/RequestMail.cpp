/*
 * Checks a request's texts against the requestFields table and builds its mail subject.
 */
#include "request/RequestMail.h"

using namespace Qt::StringLiterals;

std::optional<FieldCheckFailure> firstFailingFieldCheck(const RequestTexts& texts) {
    for (const RequestField& field : requestFields) {
        // size() counts UTF-16 units, so a character outside the BMP counts as two.
        if ((texts.*field.text).size() < field.leastLength)
            return FieldCheckFailure{field.name.toString(), field.refusal.toString()};
    }
    return std::nullopt;
}

QString composeRequestSubject(const RequestTexts& texts) {
    return u"样品申请-"_s + texts.edt_Company + u'-' + texts.edt_Proposer;
}
