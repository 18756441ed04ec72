#pragma once

#include <QStringView>

// One bare address (an addr-spec) that a header can carry without reading as anything else:
// printable ASCII, at most 254 characters, exactly one "@" with text on both sides, and no
// space, comma, angle bracket or double quote. Parentheses, semicolon, colon and backslash are
// refused as well: in a header they would start a comment, a group or a quoted pair.
bool isPlainAddress(QStringView text);
