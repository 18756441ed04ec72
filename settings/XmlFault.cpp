/*
 * Turns a byte offset into a line and column in one pass over the UTF-8 text before it.
 */
#include "settings/XmlFault.h"

#include <algorithm>

XmlFault faultAt(QByteArrayView utf8, qsizetype offset, const QString& description) {
    XmlFault fault{1, 1, description};
    // An offset past the end gives the position of the end.
    const qsizetype end = std::clamp<qsizetype>(offset, 0, utf8.size());
    for (qsizetype i = 0; i < end; ++i) {
        const auto byte = static_cast<uchar>(utf8[i]);
        if (byte == '\n') {
            ++fault.line;
            fault.column = 1;
        } else if ((byte & 0xC0) != 0x80) {
            // Characters, not the continuation bytes of a UTF-8 sequence.
            ++fault.column;
        }
    }
    return fault;
}
