#include "form/WidestText.h"

#include <QFontMetricsF>
#include <QHash>

#include <cstddef>
#include <vector>

namespace {

// The advances of single characters, each looked up once: an item's width is close to the sum
// of its characters' advances, and a sum costs a fraction of shaping the item.
class CharacterAdvances {
public:
    explicit CharacterAdvances(const QFontMetrics& metrics)
        : m_metrics(metrics), m_basicPlane(0x10000, unknown) {}

    qreal sumOf(const QString& text) {
        qreal sum = 0;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar unit = text.at(i);
            if (unit.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
                sum += beyondBasicPlane(text.mid(i, 2));
                ++i;
                continue;
            }
            float& advance = m_basicPlane[unit.unicode()];
            if (advance == unknown)
                advance = float(m_metrics.horizontalAdvance(unit));
            sum += advance;
        }
        return sum;
    }

private:
    static constexpr float unknown = -1;

    qreal beyondBasicPlane(const QString& pair) {
        auto known = m_pairs.constFind(pair);
        if (known == m_pairs.cend())
            known = m_pairs.insert(pair, m_metrics.horizontalAdvance(pair));
        return *known;
    }

    QFontMetricsF m_metrics;
    std::vector<float> m_basicPlane;
    QHash<QString, qreal> m_pairs;
};

// How much wider than the sum of its characters' advances an item may be shaped: kerning and
// ligatures only narrow it, but each glyph's advance may be rounded to a whole pixel.
qreal roundingAllowance(const QString& item) {
    return 0.5 * qreal(item.size()) + 1;
}

} // namespace

qsizetype widestText(const QStringList& items, const QFontMetrics& metrics) {
    if (items.isEmpty())
        return -1;
    CharacterAdvances advances(metrics);
    std::vector<qreal> estimates(static_cast<std::size_t>(items.size()));
    qsizetype widest = 0;
    for (qsizetype i = 0; i < items.size(); ++i) {
        estimates[std::size_t(i)] = advances.sumOf(items.at(i));
        if (estimates[std::size_t(i)] > estimates[std::size_t(widest)])
            widest = i;
    }

    // The widest by estimate is shaped first; only the items that could still beat it follow.
    int widestWidth = metrics.horizontalAdvance(items.at(widest));
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (i == widest ||
            estimates[std::size_t(i)] + roundingAllowance(items.at(i)) <= widestWidth)
            continue;
        const int width = metrics.horizontalAdvance(items.at(i));
        if (width > widestWidth) {
            widestWidth = width;
            widest = i;
        }
    }
    return widest;
}
