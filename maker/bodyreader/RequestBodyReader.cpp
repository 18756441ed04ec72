#include "maker/bodyreader/RequestBodyReader.h"

#include <algorithm>
#include <cstdint>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

const QString tab = u"\t"_s;

QString quoted(const QString& label) {
    return u"“"_s + label + u"”"_s;
}

// A line of the shape that holds a memo spans as many body lines as the memo has; any other line
// of the shape is one body line. A memo stands alone on its line (see requestBodyShape).
bool spansLines(const RequestBodyLine& line) {
    return std::any_of(line.fields.begin(), line.fields.end(), [](const RequestBodyField& field) {
        return holdsLineBreaks(requestField(field.member));
    });
}

// Where the fields of a line stand in the text after its label: field i is [begin, end) of that
// text. A split that fails says which field it failed at; its text is made only for the failure
// that is reported (whyNot), as a body may offer many lines that fail.
struct FieldSplit {
    enum class Failure { None, Separator, Unit };
    Failure failure = Failure::None;
    std::size_t field = 0;
    std::vector<std::pair<qsizetype, qsizetype>> spans;
};

// Splits at the first separator of each field: a field without a label of its own ends at the
// next tab, the last takes the rest, tabs included. A value holds the separator of the field
// after it less often than not, so this is the likeliest split.
FieldSplit firstSplit(const RequestBodyLine& line, const std::vector<QString>& separators,
                      QStringView rest) {
    FieldSplit split;
    qsizetype at = 0;
    for (std::size_t i = 0; i < line.fields.size(); ++i) {
        if (!rest.sliced(at).startsWith(separators[i]))
            return {FieldSplit::Failure::Separator, i, {}};
        at += separators[i].size();
        qsizetype end = rest.size();
        if (i + 1 < line.fields.size()) {
            end = rest.indexOf(separators[i + 1], at);
            if (end < 0)
                end = rest.size(); // the next round says the separator is missing
        }
        const QString& unit = line.fields[i].unit;
        if (!rest.sliced(at, end - at).endsWith(unit))
            return {FieldSplit::Failure::Unit, i, {}};
        split.spans.emplace_back(at, end - unit.size());
        at = end;
    }
    return split;
}

// The split at the last separator of each field that leaves room for the fields before it, given
// the first split. Every split lies between the two, so a field that stands in the same place in
// both has one text in every split. (Whether a value ends in its unit is not looked at: a field
// with a unit stands alone on its line, which splits one way only.)
std::vector<std::pair<qsizetype, qsizetype>> lastSplit(const RequestBodyLine& line,
                                                       const std::vector<QString>& separators,
                                                       QStringView rest, const FieldSplit& first) {
    std::vector<std::pair<qsizetype, qsizetype>> spans(first.spans.size());
    qsizetype limit = rest.size();
    for (std::size_t i = spans.size(); i-- > 0;) {
        const qsizetype length = separators[i].size();
        qsizetype at = first.spans[i].first - length;
        if (i > 0 && limit - length > at)
            at = qMax(at, rest.lastIndexOf(separators[i], limit - length));
        spans[i] = {at + length, limit - line.fields[i].unit.size()};
        limit = at;
    }
    return spans;
}

// Reads a body as a path through a table of states: shape line s starts at body line a. Every
// line of the shape but a memo's is one body line, so from a state the next one is one line on,
// and from a memo's state any later line that starts the next labelled line: counting the
// readings from each state, from the last one back, costs one pass per line of the shape. What
// a body gives beyond one reading is told, not guessed at silently: the row gets the likeliest
// reading (memoEnd), and the fields that another reading gives otherwise are named.
class BodyReader {
public:
    explicit BodyReader(QStringView body);

    RequestBodyReading read();

private:
    // Per state: how many readings lead from it to the end of the body (0, 1, or 2 for more), and
    // whether one leads to it from the start.
    static constexpr std::uint8_t readingsMask = 3;
    static constexpr std::uint8_t onAReading = 4;
    static constexpr std::uint8_t reached = 8;
    enum : std::uint8_t { unknown, readsAsLine, readsNot };

    qsizetype lineCount() const { return m_lines.size(); }
    int readings(std::size_t s, qsizetype at) const { return m_states[s][at] & readingsMask; }
    bool matches(std::size_t s, qsizetype at) const;
    FieldSplit split(std::size_t s, qsizetype at) const;
    bool reads(std::size_t s, qsizetype at);
    QStringView segment(qsizetype from, qsizetype to) const;

    void countReadings();
    QString problem();
    QString whyNot(std::size_t s, qsizetype at);
    QString missingLine(std::size_t s, bool atEnd) const;
    void markReadings();
    qsizetype memoEnd(std::size_t s, qsizetype from) const;
    QStringList fieldsInDoubt(const std::vector<qsizetype>& starts, const RequestTexts& texts);

    const std::vector<RequestBodyLine>& m_shape = requestBodyShape();
    std::vector<QString> m_starts;                  // by shape line: how its first body line starts
    std::vector<std::vector<QString>> m_separators; // by shape line and field
    std::size_t m_opening = 0; // the first labelled line with fields: a pasted request has it too
    QString m_text;            // the body with LF breaks
    QList<QStringView> m_lines;
    std::vector<int> m_lineShape;      // by body line: the labelled shape line it starts, or -1
    std::vector<std::uint8_t> m_reads; // by body line: unknown, reads or not (see reads)
    std::vector<std::vector<std::uint8_t>> m_states; // [shape line][body line]
};

BodyReader::BodyReader(QStringView body) : m_text(body.toString()) {
    m_text.replace(u"\r\n"_s, u"\n"_s);
    m_lines = QStringView(m_text).split(u'\n');
    if (m_lines.size() > 1 && m_lines.back().isEmpty())
        m_lines.pop_back(); // the break that ends the last line

    for (std::size_t s = 0; s < m_shape.size(); ++s) {
        const RequestBodyLine& line = m_shape[s];
        m_starts.push_back(line.fields.empty() ? line.label : line.label + tab);
        std::vector<QString> separators;
        for (const RequestBodyField& field : line.fields)
            separators.push_back(bodySeparatorBefore(field));
        m_separators.push_back(std::move(separators));
        if (m_opening == 0 && !line.fields.empty())
            m_opening = s;
    }
    // A line starts one labelled line of the shape at most: no label and its tab begins another.
    // Only the labels that begin with the line's first character are compared.
    m_lineShape.assign(m_lines.size(), -1);
    for (qsizetype at = 0; at < lineCount(); ++at) {
        const QStringView text = m_lines[at];
        for (std::size_t s = 0; s < m_shape.size() && !text.isEmpty(); ++s) {
            if (m_shape[s].label.isEmpty() || m_starts[s].front() != text.front())
                continue;
            if (m_shape[s].fields.empty() ? text == m_starts[s] : text.startsWith(m_starts[s])) {
                m_lineShape[at] = int(s);
                break;
            }
        }
    }
    m_reads.assign(m_lines.size(), unknown);
}

// Whether body line `at` can be the first of shape line s: an empty line for an empty one.
bool BodyReader::matches(std::size_t s, qsizetype at) const {
    if (at >= lineCount())
        return false;
    return m_shape[s].label.isEmpty() ? m_lines[at].isEmpty() : m_lineShape[at] == int(s);
}

// The fields of shape line s on the body line `at` that starts it.
FieldSplit BodyReader::split(std::size_t s, qsizetype at) const {
    return firstSplit(m_shape[s], m_separators[s], m_lines[at].sliced(m_shape[s].label.size()));
}

// Whether body line `at` reads as the one line of shape line s. A line starts one shape line at
// most, so what is kept of it is whether it reads; the few splits needed again are made again.
bool BodyReader::reads(std::size_t s, qsizetype at) {
    if (!matches(s, at))
        return false;
    if (m_reads[at] == unknown)
        m_reads[at] = m_shape[s].fields.empty() || split(s, at).failure == FieldSplit::Failure::None
                          ? readsAsLine
                          : readsNot;
    return m_reads[at] == readsAsLine;
}

// Body lines [from, to) as one text.
QStringView BodyReader::segment(qsizetype from, qsizetype to) const {
    const qsizetype begin = m_lines[from].data() - m_text.constData();
    const qsizetype stop = m_lines[to - 1].data() - m_text.constData() + m_lines[to - 1].size();
    return QStringView(m_text).sliced(begin, stop - begin);
}

void BodyReader::countReadings() {
    const std::size_t shapeLines = m_shape.size();
    const qsizetype n = lineCount();
    m_states.assign(shapeLines + 1, std::vector<std::uint8_t>(std::size_t(n) + 1, 0));
    m_states[shapeLines][n] = 1;
    for (std::size_t s = shapeLines; s-- > 0;) {
        std::vector<std::uint8_t>& here = m_states[s];
        const std::vector<std::uint8_t>& next = m_states[s + 1];
        if (spansLines(m_shape[s])) {
            int after = 0; // the readings of the next shape line starting after `at`
            for (qsizetype at = n; at >= 0; --at) {
                if (matches(s, at))
                    here[at] = std::uint8_t(after);
                after = std::min(2, after + (next[at] & readingsMask));
            }
        } else {
            for (qsizetype at = 0; at < n; ++at) {
                if ((next[at + 1] & readingsMask) && reads(s, at))
                    here[at] = next[at + 1] & readingsMask;
            }
        }
    }
}

// Why the body does not read, said where it reads furthest: the last shape line any path reaches,
// at the last body line it is reached at (a memo's own lines that look like labelled lines come
// before the customer's). Reading line by line gives the same answer when no memo holds such
// lines.
QString BodyReader::problem() {
    const std::size_t shapeLines = m_shape.size();
    const qsizetype n = lineCount();
    m_states[0][0] |= reached;
    std::size_t furthest = 0;
    for (std::size_t s = 0; s < shapeLines; ++s) {
        bool any = false;
        if (spansLines(m_shape[s])) {
            qsizetype first = 0;
            while (first < n && !((m_states[s][first] & reached) && matches(s, first)))
                ++first;
            for (qsizetype b = first + 1; first < n && b <= n; ++b) {
                if (s + 1 == shapeLines ? b == n : matches(s + 1, b)) {
                    m_states[s + 1][b] |= reached;
                    any = true;
                }
            }
        } else {
            for (qsizetype at = 0; at < n; ++at) {
                if ((m_states[s][at] & reached) && reads(s, at)) {
                    m_states[s + 1][at + 1] |= reached;
                    any = true;
                }
            }
        }
        if (!any)
            break;
        furthest = s + 1;
    }
    qsizetype at = n;
    while (at > 0 && !(m_states[furthest][at] & reached))
        --at;
    return whyNot(furthest, at);
}

QString BodyReader::whyNot(std::size_t s, qsizetype at) {
    if (s == m_shape.size())
        return u"%1一行之后有多余的内容"_s.arg(quoted(m_shape.back().label));
    const RequestBodyLine& line = m_shape[s];
    if (!matches(s, at))
        return missingLine(s, at >= lineCount());
    if (spansLines(line))
        return missingLine(s + 1, true);
    const FieldSplit failed = split(s, at);
    const RequestBodyField& field = line.fields[failed.field];
    if (failed.failure == FieldSplit::Failure::Unit)
        return u"%1一行缺少%2"_s.arg(quoted(line.label), quoted(field.unit));
    return u"%1一行缺少%2"_s.arg(quoted(line.label),
                                 field.label.isEmpty() ? u"制表符"_s : quoted(field.label));
}

// Shape line s is not where it should be. An empty line is missing after the labelled line
// before it, unless the body ends there: then the next labelled line is what is missing.
QString BodyReader::missingLine(std::size_t s, bool atEnd) const {
    if (s == m_shape.size())
        return u"%1一行不完整"_s.arg(quoted(m_shape.back().label));
    if (!m_shape[s].label.isEmpty())
        return u"缺少%1一行"_s.arg(quoted(m_shape[s].label));
    std::size_t labelled = s;
    if (atEnd) {
        while (labelled < m_shape.size() && m_shape[labelled].label.isEmpty())
            ++labelled;
        if (labelled < m_shape.size())
            return u"缺少%1一行"_s.arg(quoted(m_shape[labelled].label));
    }
    while (labelled > 0 && m_shape[labelled].label.isEmpty())
        --labelled;
    return u"%1一行之后缺少空行"_s.arg(quoted(m_shape[labelled].label));
}

// Marks the states some reading of the whole body passes through.
void BodyReader::markReadings() {
    const qsizetype n = lineCount();
    m_states[0][0] |= onAReading;
    for (std::size_t s = 0; s < m_shape.size(); ++s) {
        if (spansLines(m_shape[s])) {
            qsizetype first = 0;
            while (first <= n && !(m_states[s][first] & onAReading))
                ++first;
            for (qsizetype b = first + 1; b <= n; ++b) {
                if (readings(s + 1, b) > 0)
                    m_states[s + 1][b] |= onAReading;
            }
        } else {
            for (qsizetype at = 0; at < n; ++at) {
                if (m_states[s][at] & onAReading)
                    m_states[s + 1][at + 1] |= onAReading;
            }
        }
    }
}

// Where the memo of shape line s that starts at body line `from` ends, of the lines after which
// the body reads to its end. A request pasted into the memo brings its own line of the model
// before its lines that look like the ones after the memo, so the memo ends at the first such
// line that closes every request opened in it; where none does, at the one that leaves the
// fewest open.
qsizetype BodyReader::memoEnd(std::size_t s, qsizetype from) const {
    const QStringView firstValue = m_lines[from].sliced(m_starts[s].size());
    int open = firstValue.startsWith(m_starts[m_opening]) ? 1 : 0;
    qsizetype best = -1;
    int bestOpen = 0;
    for (qsizetype b = from + 1; b <= lineCount(); ++b) {
        if (readings(s + 1, b) > 0) {
            if (open == 0)
                return b;
            if (best < 0 || open < bestOpen) {
                best = b;
                bestOpen = open;
            }
            --open;
        } else if (b < lineCount() && m_lineShape[b] == int(m_opening)) {
            ++open;
        }
    }
    return best;
}

QStringList BodyReader::fieldsInDoubt(const std::vector<qsizetype>& starts,
                                      const RequestTexts& texts) {
    const bool oneReading = readings(0, 0) == 1;
    if (!oneReading)
        markReadings();
    std::vector<QString RequestTexts::*> doubtful;
    const auto doubt = [&doubtful](QString RequestTexts::*member) {
        if (std::find(doubtful.begin(), doubtful.end(), member) == doubtful.end())
            doubtful.push_back(member);
    };
    for (std::size_t s = 0; s < m_shape.size(); ++s) {
        const RequestBodyLine& line = m_shape[s];
        if (line.fields.empty())
            continue;
        if (spansLines(line)) {
            if (oneReading)
                continue;
            // Another memo text ends or starts elsewhere; stops at the first that differs.
            const QString& chosen = texts.*line.fields.front().member;
            bool differs = false;
            for (qsizetype at = 0; at <= lineCount() && !differs; ++at) {
                if (!(m_states[s][at] & onAReading))
                    continue;
                for (qsizetype b = at + 1; b <= lineCount() && !differs; ++b) {
                    if (!(m_states[s + 1][b] & onAReading) ||
                        (at == starts[s] && b == starts[s + 1]))
                        continue;
                    const QStringView text = segment(at, b).sliced(m_starts[s].size());
                    differs = text.size() + text.count(u'\n') != chosen.size() ||
                              QString(text.toString()).replace(u"\n"_s, u"\r\n"_s) != chosen;
                }
            }
            if (differs)
                doubt(line.fields.front().member);
            continue;
        }
        // A field whose tabs and labels leave its line more than one split.
        const QStringView rest = m_lines[starts[s]].sliced(line.label.size());
        const FieldSplit first = split(s, starts[s]);
        const auto last = lastSplit(line, m_separators[s], rest, first);
        for (std::size_t i = 0; i < line.fields.size(); ++i) {
            if (first.spans[i] != last[i])
                doubt(line.fields[i].member);
        }
        // The same line of another reading.
        for (qsizetype at = 0; at < lineCount() && !oneReading; ++at) {
            if (at == starts[s] || !(m_states[s][at] & onAReading))
                continue;
            const FieldSplit other = split(s, at);
            const QStringView otherRest = m_lines[at].sliced(line.label.size());
            for (std::size_t i = 0; i < line.fields.size(); ++i) {
                const auto [begin, end] = other.spans[i];
                if (otherRest.sliced(begin, end - begin) != texts.*line.fields[i].member)
                    doubt(line.fields[i].member);
            }
        }
    }
    QStringList headings;
    for (const RequestField& field : requestFields) {
        if (std::find(doubtful.begin(), doubtful.end(), field.text) != doubtful.end())
            headings << field.heading.toString();
    }
    return headings;
}

RequestBodyReading BodyReader::read() {
    countReadings();
    if (readings(0, 0) == 0)
        return {std::nullopt, problem(), {}};

    std::vector<qsizetype> starts{0};
    for (std::size_t s = 0; s < m_shape.size(); ++s) {
        const qsizetype at = starts.back();
        starts.push_back(spansLines(m_shape[s]) ? memoEnd(s, at) : at + 1);
    }
    RequestTexts texts;
    for (std::size_t s = 0; s < m_shape.size(); ++s) {
        const RequestBodyLine& line = m_shape[s];
        if (line.fields.empty())
            continue;
        const QStringView rest = segment(starts[s], starts[s + 1]).sliced(line.label.size());
        const FieldSplit fields = firstSplit(line, m_separators[s], rest);
        for (std::size_t i = 0; i < line.fields.size(); ++i) {
            const auto [begin, end] = fields.spans[i];
            QString value = rest.sliced(begin, end - begin).toString();
            if (holdsLineBreaks(requestField(line.fields[i].member)))
                value.replace(u"\n"_s, u"\r\n"_s);
            texts.*line.fields[i].member = std::move(value);
        }
    }
    return {texts, {}, fieldsInDoubt(starts, texts)};
}

} // namespace

RequestBodyReading readRequestBody(QStringView body) {
    return BodyReader(body).read();
}
