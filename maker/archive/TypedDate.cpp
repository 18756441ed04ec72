#include "maker/archive/TypedDate.h"

#include <QList>

namespace {

bool separates(QChar c) {
    constexpr QStringView separators = u"-/. \u3000\uff0d\uff0f\uff0e\u5e74\u6708\u65e5";
    return separators.contains(c);
}

// 0 to 9, ASCII or full-width; -1 for anything else (other scripts' digits, superscripts).
int digitOf(QChar c) {
    if (c >= u'0' && c <= u'9')
        return c.unicode() - u'0';
    if (c.unicode() >= 0xff10 && c.unicode() <= 0xff19)
        return c.unicode() - 0xff10;
    return -1;
}

} // namespace

std::optional<QDate> typedDate(QStringView text) {
    // Runs of digits, each with its count of digits; anything but a digit or a separator refuses.
    QList<int> values;
    QList<int> lengths;
    bool inRun = false;
    for (const QChar c : text) {
        if (const int digit = digitOf(c); digit >= 0) {
            if (!inRun) {
                values << 0;
                lengths << 0;
            }
            inRun = true;
            if (++lengths.last() > 8)
                return std::nullopt;
            values.last() = values.last() * 10 + digit;
        } else if (separates(c)) {
            inRun = false;
        } else {
            return std::nullopt;
        }
    }
    QDate date;
    if (values.size() == 1 && lengths.front() == 8)
        date = QDate(values.front() / 10000, values.front() / 100 % 100, values.front() % 100);
    else if (values.size() == 3 && lengths.at(0) == 4 && lengths.at(1) <= 2 && lengths.at(2) <= 2)
        date = QDate(values.at(0), values.at(1), values.at(2));
    if (!date.isValid())
        return std::nullopt;
    return date;
}
