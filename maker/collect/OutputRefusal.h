#pragma once

#include <QString>
#include <QStringList>

// Whether two paths name one file: links followed, hard links included; for a path that does not
// exist yet, the same absolute path.
bool sameFile(const QString& a, const QString& b);

// Why the table may not be written to `output` (Chinese, naming the file), or empty when it may.
// Swapped or mistyped arguments must not cost the maker a mailbox, a workbook or the archive: an
// output that is one of the inputs, or the `archive` the run keeps (empty for none), whether it
// is there yet or not, is refused, and so is an existing file that is not a table this tool
// writes (isRequestTable).
QString outputRefusal(const QString& output, const QStringList& inputs,
                      const QString& archive = {});
