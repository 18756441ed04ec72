#pragma once

#include <QString>
#include <QStringView>
#include <QTextStream>

#include <cstdio>

// Standard output or error as the maker's tools write to it. Every text goes through
// visibleControls with its line breaks and tabs kept: an ESC sequence or another control
// character in a mail, a file's name or a server's reply shows on the terminal as ␛ or \x9b
// instead of acting on it (clearing the screen, writing the clipboard by OSC 52, retitling the
// window). Only the tool's own line control passes as it is, through raw().
class TerminalStream {
public:
    explicit TerminalStream(std::FILE* file) : m_stream(file) {}

    TerminalStream& operator<<(QStringView text);
    TerminalStream& operator<<(const QString& text) { return *this << QStringView(text); }
    TerminalStream& operator<<(const char* text) { return *this << QString::fromUtf8(text); }
    TerminalStream& operator<<(char c) { return *this << QString(QChar::fromLatin1(c)); }
    // Qt::endl and the other manipulators.
    TerminalStream& operator<<(QTextStreamFunction manipulator);

    void flush() { m_stream.flush(); }
    // For a line the tool itself redraws (a progress line rewritten after "\r").
    QTextStream& raw() { return m_stream; }

private:
    QTextStream m_stream;
};
