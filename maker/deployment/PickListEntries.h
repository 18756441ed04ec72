#pragma once

#include <QString>
#include <QStringList>

// The rules an entry of a pick list (a model, a province, a city …) keeps so that the customer's
// window shows it as the maker meant: config.xml joins a list's entries with "|" and nothing
// escapes it, the window shows an empty entry as a blank line, and spaces at either end are
// invisible there but make two entries differ.

// The entry as it is kept: without spaces at either end.
QString normalizedEntry(const QString& text);

// Why `text` cannot join a list that holds `others`; empty when it can.
QString entryProblem(const QString& text, const QStringList& others);

// For each entry, why it cannot stand beside the others (entryProblem against the rest of the
// list); empty for one that can. Linear in the list's length, as are the functions below.
QStringList entryProblems(const QStringList& entries);

struct PastedEntries {
    QStringList entries; // to add, in the order pasted
    int repeated = 0;    // lines left out because the list (or the paste) already holds them
    QString problem;     // why nothing is added; empty when the paste can go in
};

// Many entries at once, one per line (a column copied from a spreadsheet, a list from a mail);
// "|" separates entries as well, so that an items text copied from config.xml comes apart.
// Blank lines are skipped.
PastedEntries pastedEntries(const QString& text, const QStringList& existing);

// A column of a paste copied from a spreadsheet, which separates cells by tabs and rows by line
// breaks: its place from 0, and its cells that hold text, top to bottom.
struct PastedColumn {
    int index = 0;
    QStringList cells;
};

// The columns of such a paste that hold some text; a text without tabs is one column. A paste
// of several lets the maker choose the column, where pastedEntries would refuse every line.
QList<PastedColumn> pastedColumns(const QString& text);

// Column `index` of the paste alone, a row a line (rows without it as empty lines), for
// pastedEntries: its line numbers stay those of the paste.
QString pastedColumnText(const QString& text, int index);

// The entries as the customer's window should get them: normalized, without empty ones or
// repeats, and without any that break a rule.
QStringList cleanedEntries(const QStringList& entries);
