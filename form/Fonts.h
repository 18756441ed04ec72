#pragma once

#include <QFont>

// The face of the whole form: "微软雅黑" where Windows has it, Noto Sans CJK elsewhere.
QFont formFont();
// The same face, larger, for the three lines of the header.
QFont headerFont();
