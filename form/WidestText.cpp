#include "form/WidestText.h"

#include <QHash>

#include <algorithm>
#include <vector>

namespace {

// The widest advance of any one character that occurs in the items: no item is wider than its
// character count times this.
int widestCharacterAdvance(const QStringList& items, const QFontMetrics& metrics) {
    QHash<char32_t, int> advances;
    int widest = 0;
    for (const QString& item : items) {
        for (qsizetype i = 0; i < item.size(); ++i) {
            char32_t character = item.at(i).unicode();
            if (QChar::isHighSurrogate(character) && i + 1 < item.size() &&
                item.at(i + 1).isLowSurrogate()) {
                character = QChar::surrogateToUcs4(item.at(i), item.at(i + 1));
                ++i;
            }
            auto known = advances.constFind(character);
            if (known == advances.cend()) {
                const int advance =
                    QChar::requiresSurrogates(character)
                        ? metrics.horizontalAdvance(QString::fromUcs4(&character, 1))
                        : metrics.horizontalAdvance(QChar(char16_t(character)));
                known = advances.insert(character, advance);
            }
            widest = std::max(widest, *known);
        }
    }
    return widest;
}

} // namespace

qsizetype widestText(const QStringList& items, const QFontMetrics& metrics) {
    if (items.isEmpty())
        return -1;
    const int characterBound = std::max(1, widestCharacterAdvance(items, metrics));

    // The items by length, longest first: the first ones shaped set a width that the shorter
    // ones soon cannot reach.
    std::vector<qsizetype> byLength(static_cast<std::size_t>(items.size()));
    for (qsizetype i = 0; i < items.size(); ++i)
        byLength[static_cast<std::size_t>(i)] = i;
    std::stable_sort(byLength.begin(), byLength.end(), [&items](qsizetype a, qsizetype b) {
        return items.at(a).size() > items.at(b).size();
    });

    qsizetype widest = byLength.front();
    int widestWidth = -1;
    for (const qsizetype index : byLength) {
        const QString& item = items.at(index);
        // The bound is on code units: a surrogate pair counts twice, which only loosens it.
        if (item.size() * qsizetype(characterBound) <= widestWidth)
            break;
        const int width = metrics.horizontalAdvance(item);
        if (width > widestWidth) {
            widestWidth = width;
            widest = index;
        }
    }
    return widest;
}
