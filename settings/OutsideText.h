#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>

// Text that came from outside (a file, a mail, a server, the archive) as we show it: bounded, so
// that a hostile value of any size costs a few hundred characters of drawing, and with its
// control characters made visible, so that an ESC sequence, a line break in a one-line place or
// a right-to-left override cannot disguise what follows. Nothing here knows of widgets: the
// desk's labels take these texts as plain text, the tools write them to a terminal.

// Text that came from outside quoted in a message of ours: at most 80 characters, then "…",
// never half a surrogate pair, on one line with every control character visible. The message
// itself stays readable.
QString outsideText(QStringView text);
// The same for a name read as bytes (a charset name), taken as Latin-1.
QString outsideText(QByteArrayView text);

// Whether line breaks and tabs stay what they are or are shown like the other controls.
enum class LineBreaks { Shown, Kept };

// Every control character visible: C0 controls as their Unicode pictures (ESC as ␛, a line break
// as ␊), DEL as ␡, C1 controls as \x9b, the directional embeddings, overrides and isolates and
// the line and paragraph separators as \u202e. Under LineBreaks::Kept a line break (LF, or CR LF,
// which becomes LF) and a tab stay as they are. Everything else is left alone.
QString visibleControls(QStringView text, LineBreaks breaks);

// At most `longest` characters (code points, never half a surrogate pair), then "…".
QString boundedText(QStringView text, qsizetype longest);

// For a place that shows one line (a table's cell, a list's value, a title): bounded, then every
// control visible, line breaks included.
QString shownLine(QStringView text, qsizetype longest = 200);

// For a place that shows a few lines (a status line, a message box): at most `lines` lines, each
// bounded to `longest` characters, then a line "…" when more followed; controls visible, line
// breaks and tabs kept.
QString shownLines(QStringView text, int lines = 12, qsizetype longest = 300);

// A tooltip for outside text: its first lines (shownLines, fewer and shorter) as rich text that
// says exactly what the text says, so that Qt never takes a value like <img src=…> for markup and
// loads what it names. Empty for an empty text (no tooltip).
QString toolTipText(QStringView text);
