#pragma once

#include <QDate>
#include <QStringView>

#include <optional>

// The day a maker typed into a date filter: the year in four digits, then the month and the day,
// separated by "-", "/", ".", spaces or 年 月 日 (2027-01-01, 2027/1/1, 2027年1月1日), or as eight
// digits (20270101); full-width digits and separators as an input method gives them count too.
// Nothing when the text is not one real day: no guess at what was meant.
std::optional<QDate> typedDate(QStringView text);
