/*
 * Passes texts through visibleControls before they reach the stream; manipulators such as Qt::endl
 * go straight in.
 */
#include "tools/common/TerminalStream.h"

#include "settings/OutsideText.h"

TerminalStream& TerminalStream::operator<<(QStringView text) {
    m_stream << visibleControls(text, LineBreaks::Kept);
    return *this;
}

TerminalStream& TerminalStream::operator<<(QTextStreamFunction manipulator) {
    m_stream << manipulator;
    return *this;
}
