#pragma once

#include <QByteArray>

#include <memory>
#include <optional>

// How a mail's bytes lie in the archive's raw column, told by the row's raw_form. Rows stored
// before version 5 hold the bytes as they came (the column's default, so an upgrade rewrites no
// row); a mail stored since is deflated when that makes it smaller. Every reader of the column
// goes through rawFromStored(), every writer through RawStoring.
enum class RawForm { AsReceived = 0, Deflated = 1 };

struct StoredRaw {
    QByteArray bytes;
    RawForm form = RawForm::AsReceived;
};

// Makes what a mail stores, one mail after another with one zlib stream (making a stream costs
// more than deflating a request mail): one for each thread that stores, owned by its work, not a
// thread_local, whose destructor at a thread's end MinGW's runtime does not run safely.
class RawStoring {
public:
    RawStoring();
    ~RawStoring();
    RawStoring(const RawStoring&) = delete;
    RawStoring& operator=(const RawStoring&) = delete;

    StoredRaw stored(const QByteArray& raw);

private:
    class Deflater;
    std::unique_ptr<Deflater> m_deflater;
};
// The mail's own bytes, or nothing when the stored ones cannot be read back (a damaged row, or
// a form this program does not know).
std::optional<QByteArray> rawFromStored(const QByteArray& stored, int form);
