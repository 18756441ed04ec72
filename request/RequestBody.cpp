#include "request/RequestBody.h"

#include <algorithm>
#include <set>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

using T = RequestTexts;

const QString tab = u"\t"_s;

// What stands in front of a field: a tab, and its own label with another tab when it has one.
QString separatorBefore(const RequestBodyField& field) {
    return field.label.isEmpty() ? tab : tab + field.label + tab;
}

bool startsLine(const RequestBodyLine& line, QStringView text) {
    return line.fields.empty() ? text == line.label : text.startsWith(line.label + tab);
}

QString quoted(const QString& label) {
    return u"“"_s + label + u"”"_s;
}

// Splits the text after a line's label into its fields. The separator in front of each field
// ends the one before it; a field without a label of its own ends at the next tab, and the last
// field takes the rest, tabs included.
QString readFields(const RequestBodyLine& line, QStringView rest, RequestTexts& texts) {
    for (std::size_t i = 0; i < line.fields.size(); ++i) {
        const RequestBodyField& field = line.fields[i];
        const QString separator = separatorBefore(field);
        if (!rest.startsWith(separator))
            return u"%1一行缺少%2"_s.arg(quoted(line.label),
                                         field.label.isEmpty() ? u"制表符"_s : quoted(field.label));
        rest = rest.mid(separator.size());

        qsizetype end = rest.size();
        if (i + 1 < line.fields.size()) {
            end = rest.indexOf(separatorBefore(line.fields[i + 1]));
            if (end < 0)
                end = rest.size(); // the check at the top of the next round says what is missing
        }
        QStringView value = rest.first(end);
        rest = rest.mid(end);
        if (!value.endsWith(field.unit))
            return u"%1一行缺少%2"_s.arg(quoted(line.label), quoted(field.unit));
        value.chop(field.unit.size());
        texts.*field.member = value.toString();
    }
    if (!rest.isEmpty())
        return u"%1一行之后有多余的内容"_s.arg(quoted(line.label));
    return {};
}

// Reads the body's lines into the fields, from shape line `s` on, starting at body line `at`. A
// field may hold lines that look like the labelled line after it (a memo holding a tab): when the
// first such line does not lead to a reading of the whole body, the next one is tried. Places
// already found to lead nowhere are not tried again.
//
// Trying again is what lets such a memo read, and what a hostile body can make explode: many
// lines that look like labels give a number of tries that grows with the cube of the lines.
// So the reader counts its work (every candidate looked at, and every character of the text it
// tried) and gives up once that is more than `workPerCharacter` times the body's size: time
// stays in proportion to the size. A body composed by the form reads its segments once, and a
// memo that mimics a few labels costs a few more readings; a real request stays far below the
// bound.
class BodyReader {
public:
    static constexpr qsizetype workPerCharacter = 16;
    static constexpr qsizetype workAlways = 16 * 1024;

    explicit BodyReader(const QStringList& lines)
        : m_text(lines.join(u"\r\n"_s)), m_candidates(m_shape.size()),
          m_workLeft(workAlways + workPerCharacter * (m_text.size() + lines.size())) {
        qsizetype offset = 0;
        for (const QString& line : lines) {
            m_lines.push_back(QStringView(m_text).mid(offset, line.size()));
            offset += line.size() + 2;
        }
        // Where each labelled line may start, found in one pass: a line starts one label at most.
        for (qsizetype at = 0; at < qsizetype(m_lines.size()); ++at) {
            for (std::size_t s = 0; s < m_shape.size(); ++s) {
                if (!m_shape[s].label.isEmpty() && startsLine(m_shape[s], m_lines[at])) {
                    m_candidates[s].push_back(at);
                    break;
                }
            }
        }
    }

    bool read(std::size_t s, qsizetype at, RequestTexts& texts) {
        const RequestBodyLine& line = m_shape[s];
        const qsizetype lineCount = qsizetype(m_lines.size());
        if (at >= lineCount || !startsLine(line, m_lines[at])) {
            fail(u"缺少%1一行"_s.arg(quoted(line.label)));
            return false;
        }
        // The empty lines of the shape that follow, then the labelled line after them.
        std::size_t next = s + 1;
        while (next < m_shape.size() && m_shape[next].label.isEmpty())
            ++next;
        const qsizetype emptyLines = qsizetype(next - s - 1);

        // Where the next labelled line may start.
        const std::vector<qsizetype> bodyEnd{lineCount};
        const std::vector<qsizetype>& ends = next == m_shape.size() ? bodyEnd : m_candidates[next];
        const auto first = std::upper_bound(ends.begin(), ends.end(), at);
        if (first == ends.end())
            fail(u"缺少%1一行"_s.arg(quoted(m_shape[next].label)));
        for (auto candidate = first; candidate != ends.end(); ++candidate) {
            const qsizetype end = *candidate;
            if (!spend(1))
                return false;
            if (m_deadEnds.contains({next, end}))
                continue;
            bool blank = true;
            for (qsizetype e = end - emptyLines; e < end; ++e)
                blank = blank && e > at && m_lines[e].isEmpty();
            if (!blank) {
                fail(u"%1一行之后缺少空行"_s.arg(quoted(line.label)));
                continue;
            }
            const QStringView text = segment(at, end - emptyLines);
            if (!spend(text.size()))
                return false;
            RequestTexts attempt = texts;
            const QString problem = readFields(line, text.mid(line.label.size()), attempt);
            if (!problem.isEmpty()) {
                fail(problem);
                continue;
            }
            if (next == m_shape.size() || read(next, end, attempt)) {
                texts = attempt;
                return true;
            }
            if (m_gaveUp)
                return false;
        }
        m_deadEnds.insert({s, at});
        return false;
    }

    bool gaveUp() const { return m_gaveUp; }

    // The first problem met, which is where reading line by line without trying again stops.
    QString problem() const {
        return m_gaveUp ? m_problem + u"（正文结构过于复杂，已放弃读取）"_s : m_problem;
    }

private:
    void fail(const QString& problem) {
        if (m_problem.isEmpty())
            m_problem = problem;
    }

    // Counts work; false once the bound is passed, and from then on.
    bool spend(qsizetype work) {
        m_workLeft -= work;
        m_gaveUp = m_gaveUp || m_workLeft < 0;
        return !m_gaveUp;
    }

    // Body lines [from, to) as one text with CR LF breaks, as the form gives a memo.
    QStringView segment(qsizetype from, qsizetype to) const {
        const qsizetype begin = m_lines[from].data() - m_text.constData();
        const qsizetype stop = m_lines[to - 1].data() - m_text.constData() + m_lines[to - 1].size();
        return QStringView(m_text).mid(begin, stop - begin);
    }

    const std::vector<RequestBodyLine>& m_shape = requestBodyShape();
    const QString m_text;
    std::vector<QStringView> m_lines;
    std::vector<std::vector<qsizetype>> m_candidates; // body lines, by shape line
    std::set<std::pair<std::size_t, qsizetype>> m_deadEnds;
    qsizetype m_workLeft;
    bool m_gaveUp = false;
    QString m_problem;
};

} // namespace

const std::vector<RequestBodyLine>& requestBodyShape() {
    static const std::vector<RequestBodyLine> shape{
        {u"样品申请"_s, {}},
        {u"样品型号"_s,
         {{&T::cbb_Model, u"样品型号"_s}, {&T::edt_ModelNode, u"备注内容"_s, u"备注内容"_s}}},
        {u"申请数量"_s, {{&T::edt_Count, u"申请数量"_s}}},
        {u"用    途"_s, {{&T::cbb_Purpose, u"用途"_s}}},
        {u"项目名称"_s, {{&T::edt_PrjectName, u"项目名称"_s}}},
        {u"项目简介"_s, {{&T::mmo_Brief, u"项目简介"_s}}},
        {u"项目时间"_s, {{&T::edt_Dur, u"项目时间（个月）"_s, {}, u"个月"_s}}},
        {u"预计用量"_s, {{&T::edt_Dosage, u"预计用量"_s}}},
        {{}, {}},
        {u"企业名称"_s, {{&T::edt_Company, u"企业名称"_s}}},
        {u"主营业务"_s, {{&T::edt_MainBusiness, u"主营业务"_s}}},
        {u"企业性质"_s, {{&T::cbb_Person, u"企业性质"_s}}},
        {u"所属地区"_s,
         {{&T::cbb_Region1, u"所属地区（省）"_s},
          {&T::cbb_Region2, u"所属地区（市）"_s},
          {&T::edt__Region3, u"所属地区（区县）"_s}}},
        {u"企业地址"_s, {{&T::edt_CompanyAddress, u"企业地址"_s}}},
        {u"企业座机"_s, {{&T::edt_CompanyPhone, u"企业座机"_s}}},
        {u"企业邮箱"_s, {{&T::edt_CompanyEMail, u"企业邮箱"_s}}},
        {u"企业网址"_s, {{&T::edt_CompanyWeb, u"企业网址"_s}}},
        {{}, {}},
        {u"申请人"_s, {{&T::edt_Proposer, u"申请人"_s}}},
        {u"职务"_s, {{&T::cbb_Duty, u"职务"_s}}},
        {u"手机号码"_s, {{&T::edt_Phone, u"手机号码"_s}, {&T::edt_EMail, u"邮箱"_s, u"邮箱"_s}}},
        {u"收货地址"_s, {{&T::edt_Address, u"收货地址"_s}}},
        {{}, {}},
        {u"备注信息"_s, {{&T::mmo_OtherInfo, u"备注信息"_s}}},
    };
    return shape;
}

std::vector<RequestBodyField> requestBodyFields() {
    std::vector<RequestBodyField> fields;
    for (const RequestBodyLine& line : requestBodyShape())
        fields.insert(fields.end(), line.fields.begin(), line.fields.end());
    return fields;
}

QString composeRequestBody(const RequestTexts& texts) {
    QString body;
    for (const RequestBodyLine& line : requestBodyShape()) {
        body += line.label;
        for (const RequestBodyField& field : line.fields)
            body += separatorBefore(field) + texts.*field.member + field.unit;
        body += u"\r\n"_s;
    }
    return body;
}

OutgoingMail composeRequestMail(const RequestTexts& texts) {
    return {
        .subject = composeRequestSubject(texts),
        .bodyText = composeRequestBody(texts),
        .replyTo = texts.edt_EMail,
    };
}

RequestBodyReading readRequestBody(QStringView body) {
    QStringList lines = body.toString().replace(u"\r\n"_s, u"\n"_s).split(u'\n');
    if (lines.size() > 1 && lines.constLast().isEmpty())
        lines.removeLast(); // the break that ends the last line

    BodyReader reader(lines);
    RequestTexts texts;
    if (!reader.read(0, 0, texts))
        return {std::nullopt, reader.problem(), reader.gaveUp()};
    return {texts, {}};
}
