// The request mail's body, which the composer writes and the collecting tool reads back. Any text
// taken as the form's fields must compose into a body that reads back to the same fields, but for
// those the reading names as in doubt (a memo holding lines like the ones after it, a field
// holding the tab and label that part it from the next), and always to fields that compose the
// same body. Any text taken as a body that arrived must, once read, compose into a body that
// reads back to the same fields.

#include "FuzzCheck.h"

#include "mail/LineBreaks.h"
#include "maker/bodyreader/RequestBodyReader.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>

using namespace Qt::StringLiterals;

namespace {

QString describe(const RequestTexts& texts) {
    QString text;
    for (const RequestField& field : requestFields)
        text += u"\n  %1: [%2]"_s.arg(field.heading, texts.*field.text);
    return text;
}

// The form's texts from fields separated by U+001F: memos with CR LF breaks as the form gives
// them, the other fields on one line as a line edit holds them.
RequestTexts formTexts(const QString& input) {
    const QStringList parts = input.split(u'\x1f');
    RequestTexts texts;
    qsizetype i = 0;
    for (const RequestField& field : requestFields) {
        if (i >= parts.size())
            break;
        QString value = parts.at(i++);
        if (holdsLineBreaks(field))
            value = withCrLfBreaks(value);
        else
            value.remove(u'\r').remove(u'\n');
        texts.*field.text = value;
    }
    return texts;
}

void checkRoundTrip(const RequestTexts& texts) {
    const QString body = composeRequestBody(texts);
    const RequestBodyReading reading = readRequestBody(body);
    if (!reading.texts)
        propertyViolated(u"a composed body does not read back: "_s + reading.problem +
                         describe(texts));
    for (const RequestField& field : requestFields) {
        if ((*reading.texts).*field.text != texts.*field.text &&
            !reading.fieldsInDoubt.contains(field.heading))
            propertyViolated(u"a composed body reads back to other fields, none named in doubt\n"
                             u"written:"_s +
                             describe(texts) + u"\nread:"_s + describe(*reading.texts) +
                             u"\nin doubt: "_s + reading.fieldsInDoubt.join(u", "_s));
    }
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
    if (arrived.texts) {
        checkRoundTrip(*arrived.texts);
        if (readRequestBody(composeRequestBody(*arrived.texts)).texts != arrived.texts)
            propertyViolated(u"a body read once reads back to other fields"_s);
    }
    checkRoundTrip(formTexts(input));
    return 0;
}
