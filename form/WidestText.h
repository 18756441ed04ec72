#pragma once

#include <QFontMetrics>
#include <QStringList>

// The item of `items` that takes the most room in `metrics`' font, as its index (-1 for an
// empty list). Only the items that could still be the widest are shaped: a pick list of thousands
// costs little more than one pass over its characters.
qsizetype widestText(const QStringList& items, const QFontMetrics& metrics);
