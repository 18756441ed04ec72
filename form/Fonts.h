#pragma once

#include <QFont>

namespace formtable {
enum class Kind : unsigned char;
}

// The face of the whole form: "微软雅黑" where Windows has it, Noto Sans CJK elsewhere.
QFont formFont();
// The same face, larger, for the three lines of the header.
QFont headerFont();
// The face a control of the window's table is shown in: the header's lines in the larger one.
QFont controlFont(formtable::Kind kind);
