/*
 * Reduces every break to LF first, so CR LF never doubles.
 */
#include "mail/LineBreaks.h"

using namespace Qt::StringLiterals;

QString withCrLfBreaks(QString text) {
    text.replace(u"\r\n"_s, u"\n"_s);
    text.replace(u'\r', u'\n');
    text.replace(u"\n"_s, u"\r\n"_s);
    return text;
}
