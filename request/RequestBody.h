#pragma once

#include "mail/OutgoingMail.h"
#include "request/RequestMail.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>
#include <vector>

// The request mail's body: which labelled lines it holds, in which order, and where each field
// of the form stands in them. The composer writes a body from this one table and the collecting
// tool reads bodies back with it, so the two cannot drift apart.

// One field on a body line. It follows a tab, preceded by its own label and a tab when it has
// one ("备注内容"), and is directly followed by its unit when it has one ("个月"). Whether it
// spans lines, and its heading in a table, are the field's own (requestField(member)).
struct RequestBodyField {
    QString RequestTexts::*member;
    QString label = {};
    QString unit = {};
};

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

struct RequestBodyReading {
    std::optional<RequestTexts> texts;
    QString problem; // why the body could not be read (Chinese), when texts is empty
    // The headings (RequestField::heading) of the fields that another reading of the same body
    // gives other texts, in the order of requestFields; empty when the body reads one way only.
    QStringList fieldsInDoubt;
};

// Reads a composed body back into the form's texts. Line breaks may be CR LF or LF; recovered
// memo texts have CR LF breaks, as the form gives them. A line that is not the labelled line
// expected next continues the memo before it; every other field stays on its line. A memo may
// still hold lines that look like the lines after it (a pasted table, a whole earlier request),
// and a line's fields may hold the tabs and labels that part them: where the body reads more than
// one way, the texts are the likeliest reading (see RequestBody.cpp) and fieldsInDoubt names the
// fields the readings disagree on. Work and memory grow in proportion to the body.
RequestBodyReading readRequestBody(QStringView body);
