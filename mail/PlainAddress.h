#pragma once

#include <QString>
#include <QStringView>

// One bare address (an addr-spec) that a header can carry without reading as anything else:
// printable ASCII, at most 254 characters, exactly one "@" with text on both sides, and no
// space, comma, angle bracket or double quote. Parentheses, semicolon, colon, backslash and
// square brackets are refused as well: in a header they would start a comment, a group, a quoted
// pair or a domain literal, and a mail reader may find a second mailbox after one.
bool isPlainAddress(QStringView text);

// The plain address that a typed text holds, without the white space a paste brings around it
// (ASCII white space and the ideographic space U+3000); empty when it holds none.
QString plainAddressIn(QStringView typed);
