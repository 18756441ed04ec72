// The request mail's body, which the composer writes and the collecting tool reads back. Any text
// taken as the form's fields must compose into a body that reads back to the same fields (when
// no field holds a tab, which a label may follow; with tabs, to fields that compose the same
// body). Any text taken as a body that arrived must, once read, compose into a body that reads
// back to the same fields. The reader's work is bounded: a body it gives up on within that bound
// (memos holding hundreds of lines that start like the body's own labelled lines) is no finding.

#include "FuzzCheck.h"

#include "mail/LineBreaks.h"
#include "request/RequestBody.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>

using namespace Qt::StringLiterals;

namespace {

QString describe(const RequestTexts& texts) {
    QString text;
    for (const RequestBodyField& field : requestBodyFields())
        text += u"\n  %1: [%2]"_s.arg(field.column, texts.*field.member);
    return text;
}

bool isMemo(const RequestBodyField& field) {
    return field.member == &RequestTexts::mmo_Brief || field.member == &RequestTexts::mmo_OtherInfo;
}

// The form's texts from fields separated by U+001F: memos with CR LF breaks as the form gives
// them, the other fields on one line as a line edit holds them.
RequestTexts formTexts(const QString& input) {
    const QStringList parts = input.split(u'\x1f');
    RequestTexts texts;
    qsizetype i = 0;
    for (const RequestBodyField& field : requestBodyFields()) {
        if (i >= parts.size())
            break;
        QString value = parts.at(i++);
        if (isMemo(field))
            value = withCrLfBreaks(value);
        else
            value.remove(u'\r').remove(u'\n');
        texts.*field.member = value;
    }
    return texts;
}

// `exact`: the fields must come back as they are, not only compose the same body.
void checkRoundTrip(const RequestTexts& texts, bool exact) {
    const QString body = composeRequestBody(texts);
    const RequestBodyReading reading = readRequestBody(body);
    if (!reading.texts && reading.gaveUp)
        return;
    if (!reading.texts)
        propertyViolated(u"a composed body does not read back: "_s + reading.problem +
                         describe(texts));
    if (exact && *reading.texts != texts)
        propertyViolated(u"a composed body reads back to other fields\nwritten:"_s +
                         describe(texts) + u"\nread:"_s + describe(*reading.texts));
    if (composeRequestBody(*reading.texts) != body)
        propertyViolated(u"the fields read back compose another body\nwritten:"_s +
                         describe(texts) + u"\nread:"_s + describe(*reading.texts));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString input =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    // What was read once is what reading finds: it must come back exactly.
    const RequestBodyReading arrived = readRequestBody(input);
    if (arrived.texts)
        checkRoundTrip(*arrived.texts, true);

    const RequestTexts form = formTexts(input);
    bool tabs = false;
    for (const RequestBodyField& field : requestBodyFields())
        tabs = tabs || (form.*field.member).contains(u'\t');
    checkRoundTrip(form, !tabs);
    return 0;
}
