#include "form/OneLineValidator.h"

using namespace Qt::StringLiterals;

QValidator::State OneLineValidator::validate(QString& input, int& position) const {
    // CR LF is one break and becomes one space; the caret keeps its place in the text.
    for (qsizetype at = input.indexOf(u"\r\n"_s); at >= 0; at = input.indexOf(u"\r\n"_s, at)) {
        input.remove(at, 1);
        if (position > at)
            --position;
    }
    for (QChar& c : input) {
        if (c == u'\r' || c == u'\n' || c == u'\u0085' || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator)
            c = u' ';
    }
    return Acceptable;
}
