#pragma once

#include <QByteArray>
#include <QString>

// One entry of the ZIP archive at `path` (an XLSX workbook is one), read through the archive's
// central directory without unpacking anything else: the entry's bytes, stored or deflated.
// Empty when the file is no such archive, lacks the entry, or the entry is larger than
// `limit` bytes.
QByteArray zipEntry(const QString& path, const QByteArray& name, qsizetype limit);

// Whether the deflated entry is whole and ends with `end`, read a piece at a time however large
// it is: it inflates to the size and the checksum its directory gives. What a workbook needs that
// its writer could not have left cut short.
bool zipEntryEndsWith(const QString& path, const QByteArray& name, const QByteArray& end);
