#pragma once

#include "request/RequestBody.h"
#include "request/RequestMail.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

// Reading a request mail's body back into the form's texts, with the shape the customer's program
// composes it by (requestBodyShape): the maker's side alone reads bodies.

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
// one way, the texts are the likeliest reading (see RequestBodyReader.cpp) and fieldsInDoubt names
// the fields the readings disagree on. Work and memory grow in proportion to the body.
RequestBodyReading readRequestBody(QStringView body);
