#pragma once

#include <QByteArray>
#include <QString>

// One entry of the ZIP archive at `path` (an XLSX workbook is one), read through the archive's
// central directory without unpacking anything else: the entry's bytes, stored or deflated.
// Empty when the file is no such archive, lacks the entry, or the entry is larger than
// `limit` bytes.
QByteArray zipEntry(const QString& path, const QByteArray& name, qsizetype limit);
