/*
 * Converts between QString text and bytes in a named charset through ICU. encode() and decode()
 * each open a converter of their own, so no state carries over between calls, and repeat ICU's
 * conversion with a larger buffer until the output fits. encodeGb2312() builds on both: it
 * encodes, checks each two-byte cell against a table of assigned cells, then decodes the result
 * and compares it with the input. The name functions compare through sameName() and choose which
 * converter reads a file or a rejected mail.
 */
#include "charset/Charset.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>

#include <memory>

namespace charset {

namespace {

struct ConverterCloser {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

// A converter that stops at the first character or byte sequence it cannot convert exactly.
Converter open(QByteArrayView name) {
    // A NUL inside the name would end it early for ICU: "GBK\0x" would open as GBK.
    if (name.isEmpty() || name.contains('\0'))
        return nullptr;
    // A view need not end in a NUL, while ICU reads the name up to one, hence the copy.
    const QByteArray terminated = name.toByteArray();
    UErrorCode status = U_ZERO_ERROR;
    Converter converter(ucnv_open(terminated.constData(), &status));
    if (U_FAILURE(status))
        return nullptr;
    ucnv_setFallback(converter.get(), false);
    // ICU's default callbacks substitute what they cannot convert; the STOP callbacks turn it into
    // an error status instead. ICU calls do nothing once status holds a failure, so one check
    // after both is enough.
    ucnv_setFromUCallBack(converter.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr,
                          &status);
    ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr,
                        &status);
    return U_SUCCESS(status) ? std::move(converter) : nullptr;
}

const UChar* uchars(QStringView text) {
    static_assert(sizeof(UChar) == sizeof(char16_t));
    return reinterpret_cast<const UChar*>(text.utf16());
}

// The symbol rows of GB 2312 (lead bytes A1-A9) as runs of assigned trail bytes. Converters
// fill the gaps (and rows AA-AF, F8-FE) with extensions that strict readers reject. A3A7 is left
// out too: readers disagree whether it is ´ or ＇, and GB18030 says either without doubt.
struct SymbolRun {
    uchar lead, first, last;
};
// Bounds are inclusive and a lead byte may have several runs. A2 has three, so A2E3 falls between
// E2 and E5 and is refused.
constexpr SymbolRun symbolRuns[] = {
    {0xA1, 0xA1, 0xFE}, {0xA2, 0xB1, 0xE2}, {0xA2, 0xE5, 0xEE}, {0xA2, 0xF1, 0xFC},
    {0xA3, 0xA1, 0xA6}, {0xA3, 0xA8, 0xFE}, {0xA4, 0xA1, 0xF3}, {0xA5, 0xA1, 0xF6},
    {0xA6, 0xA1, 0xB8}, {0xA6, 0xC1, 0xD8}, {0xA7, 0xA1, 0xC1}, {0xA7, 0xD1, 0xF1},
    {0xA8, 0xA1, 0xBA}, {0xA8, 0xC5, 0xE9}, {0xA9, 0xA4, 0xEF},
};

// sameName() compares spellings and resolves no aliases, so each name has to be listed.
bool namesGb2312(QByteArrayView name) {
    return sameName(name, "gb2312") || sameName(name, "csgb2312") || sameName(name, "euccn");
}

bool isGb2312Cell(uchar lead, uchar trail) {
    if (trail < 0xA1 || trail > 0xFE)
        return false;
    // Only row D7 is cut short: D7FA is refused, D8FA accepted.
    if (lead >= 0xB0 && lead <= 0xF7) // the hanzi rows; the first level ends at D7F9
        return lead != 0xD7 || trail <= 0xF9;
    for (const SymbolRun& run : symbolRuns) {
        if (run.lead == lead && trail >= run.first && trail <= run.last)
            return true;
    }
    return false;
}

} // namespace

bool isKnown(QByteArrayView name) {
    return open(name) != nullptr;
}

std::optional<QByteArray> encode(QStringView text, QByteArrayView name) {
    Converter converter = open(name);
    if (!converter || !text.isValidUtf16())
        return std::nullopt;

    // Only a first guess, which the loop doubles when needed; the minimum leaves short texts room
    // for a byte order mark.
    QByteArray bytes(qMax<qsizetype>(16, text.size() * 4), Qt::Uninitialized);
    const UChar* source = uchars(text);
    const UChar* const sourceEnd = source + text.size();
    char* target = bytes.data();
    for (;;) {
        // ICU advances source and target, so after an overflow the next turn continues where this
        // one stopped. The status must start afresh, or ICU would return at once.
        UErrorCode status = U_ZERO_ERROR;
        ucnv_fromUnicode(converter.get(), &target, bytes.data() + bytes.size(), &source, sourceEnd,
                         nullptr, true, &status);
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            // Resizing can move the storage, so the position is kept as an offset.
            const qsizetype written = target - bytes.data();
            bytes.resize(bytes.size() * 2);
            target = bytes.data() + written;
            continue;
        }
        if (U_FAILURE(status))
            return std::nullopt;
        break;
    }
    bytes.truncate(target - bytes.data());
    return bytes;
}

std::optional<QString> decode(QByteArrayView bytes, QByteArrayView name, qsizetype* badOffset) {
    // Set before anything can fail, so an unknown charset leaves -1 rather than an offset.
    if (badOffset)
        *badOffset = -1;
    Converter converter = open(name);
    if (!converter)
        return std::nullopt;

    // No charset turns one byte into more than two UTF-16 units.
    QString text(qMax<qsizetype>(16, bytes.size() * 2), Qt::Uninitialized);
    const char* const sourceStart = bytes.data();
    const char* source = sourceStart;
    UChar* target = reinterpret_cast<UChar*>(text.data());
    for (;;) {
        UErrorCode status = U_ZERO_ERROR;
        // The true argument marks the end of input, so a lead byte without its trail is an error.
        ucnv_toUnicode(converter.get(), &target,
                       reinterpret_cast<UChar*>(text.data()) + text.size(), &source,
                       sourceStart + bytes.size(), nullptr, true, &status);
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            const qsizetype written = target - reinterpret_cast<UChar*>(text.data());
            text.resize(text.size() * 2);
            target = reinterpret_cast<UChar*>(text.data()) + written;
            continue;
        }
        if (U_FAILURE(status)) {
            if (badOffset) {
                char invalid[32];
                int8_t invalidLength = sizeof invalid;
                UErrorCode ignored = U_ZERO_ERROR;
                // ICU stops behind the bad bytes, so their count is taken off: source at 7 with
                // two invalid bytes gives 5.
                ucnv_getInvalidChars(converter.get(), invalid, &invalidLength, &ignored);
                *badOffset = qMax<qsizetype>(0, (source - sourceStart) -
                                                    (U_SUCCESS(ignored) ? invalidLength : 0));
            }
            return std::nullopt;
        }
        break;
    }
    text.truncate(target - reinterpret_cast<UChar*>(text.data()));
    return text;
}

std::optional<QByteArray> encodeGb2312(QStringView text) {
    std::optional<QByteArray> bytes = encode(text, "GB2312");
    if (!bytes)
        return std::nullopt;
    const auto* byte = reinterpret_cast<const uchar*>(bytes->constData());
    const qsizetype size = bytes->size();
    for (qsizetype i = 0; i < size; ++i) {
        if (byte[i] < 0x80)
            continue;
        // A high byte at the very end has no trail and is refused before the read. For 41 B0 A1,
        // 41 passes as ASCII, B0A1 is checked as one cell, and the extra step skips A1.
        if (i + 1 >= size || !isGb2312Cell(byte[i], byte[i + 1]))
            return std::nullopt;
        ++i;
    }
    // A character that only a fallback maps into the table decodes as another one.
    const std::optional<QString> back = decode(*bytes, "GB2312");
    if (!back || *back != text)
        return std::nullopt;
    return bytes;
}

bool sameName(QByteArrayView a, QByteArrayView b) {
    if (a.contains('\0') || b.contains('\0'))
        return false;
    return ucnv_compareNames(a.toByteArray().constData(), b.toByteArray().constData()) == 0;
}

QByteArray fileConverter(QByteArrayView name) {
    return namesGb2312(name) ? QByteArrayLiteral("GBK") : name.toByteArray();
}

std::optional<QByteArray> mailFallbackConverter(QByteArrayView name) {
    if (namesGb2312(name) || sameName(name, "gbk") || sameName(name, "xgbk"))
        return QByteArrayLiteral("GB18030");
    return std::nullopt;
}

} // namespace charset
