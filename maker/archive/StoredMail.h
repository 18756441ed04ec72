#pragma once

#include <QByteArray>

#include <optional>

// How a mail's bytes lie in the archive's raw column, told by the row's raw_form. Rows stored
// before version 5 hold the bytes as they came (the column's default, so an upgrade rewrites no
// row); a mail stored since is deflated when that makes it smaller. Every reader of the column
// goes through rawFromStored(), every writer through storedRaw().
enum class RawForm { AsReceived = 0, Deflated = 1 };

struct StoredRaw {
    QByteArray bytes;
    RawForm form = RawForm::AsReceived;
};

StoredRaw storedRaw(const QByteArray& raw);
// The mail's own bytes, or nothing when the stored ones cannot be read back (a damaged row, or
// a form this program does not know).
std::optional<QByteArray> rawFromStored(const QByteArray& stored, int form);
