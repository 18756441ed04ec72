#pragma once

#include "mail/OutgoingMail.h"
#include "request/RequestMail.h"

#include <QString>

#include <vector>

// The request mail's body: which labelled lines it holds, in which order, and where each field
// of the form stands in them. The composer writes a body from this one table and the maker's
// reader (maker/bodyreader/RequestBodyReader.h) reads bodies back with it, so the two cannot
// drift apart.

// One field on a body line. It follows a tab, preceded by its own label and a tab when it has
// one ("备注内容"), and is directly followed by its unit when it has one ("个月"). Whether it
// spans lines, and its heading in a table, are the field's own (requestField(member)).
struct RequestBodyField {
    QString RequestTexts::*member;
    QString label = {};
    QString unit = {};
};

// What stands in front of the field on its line, as said above.
QString bodySeparatorBefore(const RequestBodyField& field);

// One body line: a label and the fields after it. An empty label and no fields is an empty
// line; the first line is the label "样品申请" alone.
struct RequestBodyLine {
    QString label;
    std::vector<RequestBodyField> fields;
};

const std::vector<RequestBodyLine>& requestBodyShape();

// Labelled lines, each ended by CR LF. Field texts go in as they are: a memo's own line breaks
// make it span several lines.
QString composeRequestBody(const RequestTexts& texts);

// The mail a request travels in: composeRequestSubject, composeRequestBody, and edt_EMail as the
// address for the maker's answer, which the mail carries only when it is one plain address.
OutgoingMail composeRequestMail(const RequestTexts& texts);
