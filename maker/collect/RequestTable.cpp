#include "maker/collect/RequestTable.h"

#include "maker/collect/FiguresSheet.h"

#include "maker/collect/RequestReply.h"
#include "maker/collect/ZipEntry.h"
#include "request/RequestMail.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <system_error>
#include <unicode/uchar.h>
#include <xlsxwriter.h>

using namespace Qt::StringLiterals;

namespace {

// Excel's limit for the text of one cell, in characters.
constexpr qsizetype cellLimit = 32767;

const QByteArray byteOrderMark = "\xEF\xBB\xBF";

// A spreadsheet that opens a CSV file evaluates a cell starting with one of these as a formula
// (or, for a tab or a carriage return, strips it and looks at what follows).
bool startsLikeFormula(const QString& text) {
    return !text.isEmpty() && QStringView(u"=+-@\t\r").contains(text.front());
}

// Phone numbers and counts ("+86 138 0000 0000", "-5") start like formulas but evaluate to a
// number at worst.
bool onlyNumberSigns(const QString& text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) {
        return (c >= u'0' && c <= u'9') || QStringView(u" +-().").contains(c);
    });
}

// The text as a spreadsheet shows it without evaluating anything: a leading apostrophe marks a
// cell as text in every common spreadsheet program.
QString withoutFormula(const QString& text) {
    return startsLikeFormula(text) && !onlyNumberSigns(text) ? u'\'' + text : text;
}

QString csvField(const QString& cell) {
    const QString text = withoutFormula(cell);
    if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\r') &&
        !text.contains(u'\n'))
        return text;
    return u'"' + QString(text).replace(u"\""_s, u"\"\""_s) + u'"';
}

QString csvLine(const QStringList& cells) {
    QStringList fields;
    for (const QString& cell : cells)
        fields << csvField(cell);
    return fields.join(u',') + u"\r\n"_s;
}

// The first cellLimit code points of text, never half a surrogate pair.
QString truncatedForCell(const QString& text) {
    QString cut;
    qsizetype points = 0;
    for (qsizetype i = 0; i < text.size() && points < cellLimit; ++i, ++points) {
        cut += text.at(i);
        if (text.at(i).isHighSurrogate() && i + 1 < text.size())
            cut += text.at(++i);
    }
    return cut;
}

// A memo's text ends with the break after its last line (the form's memos start out so); in a
// cell it would show as an empty last line.
QString withoutFinalBreak(QString text) {
    if (text.endsWith(u"\r\n"_s))
        text.chop(2);
    else if (text.endsWith(u'\n'))
        text.chop(1);
    return text;
}

// A line's width in Excel's unit, the width of a digit: East Asian wide and full-width
// characters take two.
int displayWidth(QStringView line) {
    int width = 0;
    for (const uint c : line.toUcs4()) {
        const int kind = u_getIntPropertyValue(UChar32(c), UCHAR_EAST_ASIAN_WIDTH);
        width += kind == U_EA_WIDE || kind == U_EA_FULLWIDTH ? 2 : 1;
    }
    return width;
}

// A text Excel shows as it stands once stored as a number (in the General format): digits
// without a leading zero, perhaps a fraction not ending in zero, within the 15 digits a number
// keeps exactly. "007", "2.50" or "1e3" would come back otherwise, so they are text.
bool isPlainNumber(QStringView text) {
    const qsizetype point = text.indexOf(u'.');
    const QStringView whole = point < 0 ? text : text.first(point);
    const QStringView fraction = point < 0 ? QStringView() : text.sliced(point + 1);
    const auto digits = [](QStringView part) {
        return std::all_of(part.begin(), part.end(),
                           [](QChar c) { return c >= u'0' && c <= u'9'; });
    };
    return !whole.isEmpty() && digits(whole) && (whole.size() == 1 || whole.front() != u'0') &&
           (point < 0 || (!fraction.isEmpty() && digits(fraction) && fraction.back() != u'0')) &&
           whole.size() + fraction.size() <= 15;
}

// A phone number is text even when it is all digits: it is never summed, and a later one may
// start with 0.
bool mayHoldNumbers(const RequestField& field) {
    return !holdsLineBreaks(field) && &field != &requestField(u"companyPhone") &&
           &field != &requestField(u"mobilePhone");
}

// Each column as wide as its widest line, heading included, yet no narrower than 8 (a column
// of short values stays easy to hit) and no wider than 60 (a long description leaves room for
// the other columns on screen). Measured a row at a time, as the rows are written.
class ColumnWidths {
public:
    explicit ColumnWidths(qsizetype columns) : m_widths(std::size_t(columns), narrowest) {}

    void measure(const QStringList& cells) {
        for (qsizetype column = 0; column < qMin(cells.size(), qsizetype(m_widths.size()));
             ++column) {
            for (QStringView line : QStringView(cells.at(column)).split(u'\n')) {
                if (line.endsWith(u'\r'))
                    line.chop(1);
                int& width = m_widths[std::size_t(column)];
                width = std::max(width, std::min(displayWidth(line), widest));
            }
        }
    }
    double at(std::size_t column) const { return m_widths.at(column); }
    std::size_t size() const { return m_widths.size(); }

private:
    static constexpr int narrowest = 8;
    static constexpr int widest = 60;
    std::vector<int> m_widths;
};

// Characters XML 1.0 cannot hold, so neither can an XLSX cell: C0 controls other than tab, line
// feed and carriage return, and the two non-characters U+FFFE and U+FFFF.
bool notInXml(QChar c) {
    const char16_t u = c.unicode();
    return (u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r') || u == 0xFFFE || u == 0xFFFF;
}

// The text with each such character replaced by U+FFFD; whether there was one.
bool replaceNonXml(QString& text) {
    bool replaced = false;
    for (QChar& c : text) {
        if (notInXml(c)) {
            c = QChar::ReplacementCharacter;
            replaced = true;
        }
    }
    return replaced;
}

QString xlsxError(lxw_error error) {
    return QString::fromUtf8(lxw_strerror(error));
}

// Removes the file unless it was kept.
struct PartialFile {
    QString name;
    bool keep = false;
    ~PartialFile() {
        if (!keep)
            QFile::remove(name);
    }
};

// A workbook left unfinished is freed, its temporary files with it, without being written.
struct WorkbookFree {
    void operator()(lxw_workbook* workbook) const { lxw_workbook_free(workbook); }
};

} // namespace

namespace {

// The columns a table had before the maker's work on each request was kept.
QStringList readingHeadings() {
    QStringList headings{u"发送时间"_s, u"回复地址"_s};
    for (const RequestField& field : requestFields)
        headings << field.heading.toString();
    return headings;
}

QString localTimeText(const QDateTime& time) {
    return time.isValid() ? time.toLocalTime().toString(u"yyyy-MM-dd HH:mm:ss"_s) : QString();
}

} // namespace

QStringList requestTableHeadings() {
    return readingHeadings() + QStringList{u"申请编号"_s, u"状态"_s,     u"负责人"_s,
                                           u"首次联系"_s, u"快递公司"_s, u"快递单号"_s,
                                           u"下次跟进"_s, u"最后备注"_s};
}

QStringList requestTableRow(const ReceivedRequest& request) {
    QStringList row{
        localTimeText(request.sent),
        // Where an answer goes, not the mail's sender: that is the maker's own account.
        replyAddressOf(request.texts).address,
    };
    for (const RequestField& field : requestFields) {
        const QString& text = request.texts.*field.text;
        row << (holdsLineBreaks(field) ? withoutFinalBreak(text) : text);
    }
    // A request without a follow-up row (read from files, no archive) leaves them empty.
    const RequestProgress& progress = request.progress;
    const bool held = !progress.reference.isEmpty();
    row << progress.reference << (held ? stateText(progress.state) : QString()) << progress.owner
        << localTimeText(progress.firstContact) << progress.shipment.carrier
        << progress.shipment.trackingNumber << progress.followUp.toString(Qt::ISODate)
        << progress.lastNote;
    return row;
}

NumberColumns::NumberColumns() {
    const QStringList headings = requestTableHeadings();
    constexpr std::size_t firstField = 2; // after the date sent and the reply address
    m_numbers.assign(std::size_t(headings.size()), false);
    for (std::size_t column = firstField; column < firstField + requestFields.size(); ++column)
        m_numbers[column] = mayHoldNumbers(requestFields[column - firstField]);
}

void NumberColumns::measure(const ReceivedRequest& request) {
    const QStringList cells = requestTableRow(request);
    for (qsizetype column = 0; column < qMin(cells.size(), qsizetype(m_numbers.size())); ++column) {
        if (m_numbers[std::size_t(column)] && !isPlainNumber(cells.at(column)))
            m_numbers[std::size_t(column)] = false;
    }
    m_measured = true;
}

std::vector<bool> NumberColumns::columns() const {
    return m_measured ? m_numbers : std::vector<bool>(m_numbers.size(), false);
}

namespace {

QString cannotWrite(const QString& path, const QString& why = {}) {
    return why.isEmpty() ? u"无法写入 %1"_s.arg(QDir::toNativeSeparators(path))
                         : u"无法写入 %1：%2"_s.arg(QDir::toNativeSeparators(path), why);
}

// A QSaveFile writes beside the file and takes its place at commit(); dropped, it leaves none.
class CsvWriter final : public RequestTableWriter {
public:
    explicit CsvWriter(const QString& path) : m_file(path) {}

    QString open() {
        if (!m_file.open(QIODevice::WriteOnly))
            return cannotWrite(m_file.fileName(), m_file.errorString());
        return write(byteOrderMark + csvLine(requestTableHeadings()).toUtf8());
    }
    QString add(const ReceivedRequest& request) override {
        return write(csvLine(requestTableRow(request)).toUtf8());
    }
    QString finish(QStringList&) override {
        if (!m_file.flush() || !m_file.commit() || m_file.error() != QFileDevice::NoError)
            return cannotWrite(m_file.fileName(), m_file.errorString());
        return {};
    }

private:
    QString write(const QByteArray& bytes) {
        if (m_file.write(bytes) != bytes.size())
            return cannotWrite(m_file.fileName(), m_file.errorString());
        return {};
    }

    QSaveFile m_file;
};

} // namespace

std::unique_ptr<RequestTableWriter> startCsv(const QString& path, QString& problem) {
    auto writer = std::make_unique<CsvWriter>(path);
    problem = writer->open();
    return problem.isEmpty() ? std::move(writer) : nullptr;
}

QString requestSheetName() {
    return u"样品申请"_s;
}

bool isRequestTable(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    if (file.size() == 0)
        return true;
    // A table written before the maker's work had columns is replaced as well.
    const QByteArray heading = csvLine(requestTableHeadings()).chopped(2).toUtf8(); // no CR LF
    const QByteArray earlier = csvLine(readingHeadings()).chopped(2).toUtf8();
    QByteArray start = file.read(byteOrderMark.size() + heading.size() + 1);
    if (start.startsWith("PK\x03\x04")) {
        constexpr qsizetype workbookLimit = 1024 * 1024;
        const QByteArray workbook = zipEntry(path, "xl/workbook.xml", workbookLimit);
        const QByteArray name = requestSheetName().toUtf8();
        return workbook.contains("name=\"" + name + '"') ||
               workbook.contains("name='" + name + '\'');
    }
    if (start.startsWith(byteOrderMark))
        start.remove(0, byteOrderMark.size());
    // The first line, where a line break ends it.
    const auto end =
        std::find_if(start.begin(), start.end(), [](char c) { return c == '\r' || c == '\n'; });
    if (end == start.end())
        return false;
    const QByteArray line = start.first(end - start.begin());
    return line == heading || line == earlier;
}

namespace {

// libxlsxwriter writes the workbook at its close, under a name of our own beside the file, which
// takes the file's place only once it is complete. In its constant-memory mode each row goes to
// a temporary file as soon as the next begins: the rows are never held all at once.
class XlsxWriter final : public RequestTableWriter {
public:
    XlsxWriter(const QString& path, std::vector<bool> numbers)
        : m_path(path), m_numbers(std::move(numbers)),
          m_nativePath(QDir::toNativeSeparators(path)), m_partial{u"%1.%2.part"_s.arg(path).arg(
                                                            QRandomGenerator::global()->generate(),
                                                            8, 16, QChar(u'0'))},
          m_headings(requestTableHeadings()), m_widths(m_headings.size()) {}

    QString open() {
        const QByteArray partialName = QFile::encodeName(m_partial.name);
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE;
        m_workbook.reset(workbook_new_opt(partialName.constData(), &options));
        if (!m_workbook)
            return cannotWrite(m_path);
        m_sheet = workbook_add_worksheet(m_workbook.get(), requestSheetName().toUtf8().constData());
        m_text = workbook_add_format(m_workbook.get());
        format_set_num_format(m_text, "@");
        m_lines = workbook_add_format(m_workbook.get());
        format_set_num_format(m_lines, "@");
        format_set_text_wrap(m_lines);
        m_number = workbook_add_format(m_workbook.get());
        format_set_num_format(m_number, "General");
        m_numbers.resize(std::size_t(m_headings.size()), false);
        lxw_format* heading = workbook_add_format(m_workbook.get());
        format_set_num_format(heading, "@");
        format_set_bold(heading);
        worksheet_freeze_panes(m_sheet, 1, 0);
        m_widths.measure(m_headings);
        for (lxw_col_t column = 0; column < lxw_col_t(m_headings.size()); ++column) {
            if (const lxw_error error = write(0, column, m_headings.at(column), heading))
                return cannotWrite(m_path, xlsxError(error));
        }
        return {};
    }

    QString add(const ReceivedRequest& request) override {
        // A line break inside a cell is a lone LF in Excel; a CR would show as a stray sign.
        QStringList cells = requestTableRow(request).replaceInStrings(u"\r\n"_s, u"\n"_s);
        m_widths.measure(cells);
        for (lxw_col_t column = 0; column < lxw_col_t(cells.size()); ++column) {
            if (replaceNonXml(cells[column]))
                m_notes
                    << u"%1：“%2”含有 XLSX 无法保存的控制字符，已换成 \uFFFD（CSV 中原样保留）"_s
                           .arg(request.origin.text(), m_headings.at(column));
            const QString& cell = cells.at(column);
            // A row that arrived after the columns were looked at may break its column's rule:
            // its cell stays text rather than becoming a wrong number.
            const lxw_error error =
                m_numbers.at(column) && isPlainNumber(cell)
                    ? worksheet_write_number(m_sheet, m_row, column, cell.toDouble(), m_number)
                    : write(m_row, column, cell, cell.contains(u'\n') ? m_lines : m_text);
            if (error)
                return cannotWrite(m_path, xlsxError(error));
        }
        ++m_row;
        return {};
    }

    QString addSheet(const QString& name, const std::vector<QStringList>& rows) override {
        if (const char* error = addFiguresSheet(m_workbook.get(), name, rows))
            return cannotWrite(m_path, QString::fromUtf8(error));
        return {};
    }

    QString finish(QStringList& notes) override {
        // Cells typed in later take their column's kind: a phone number keeps its leading zero,
        // a count added by hand is summed with the others.
        for (lxw_col_t column = 0; column < lxw_col_t(m_widths.size()); ++column)
            worksheet_set_column(m_sheet, column, column, m_widths.at(column),
                                 m_numbers.at(column) ? m_number : m_text);
        if (const lxw_error error = workbook_close(m_workbook.release()))
            return cannotWrite(m_path, xlsxError(error));
        std::error_code error;
        std::filesystem::rename(std::filesystem::path(m_partial.name.toStdU16String()),
                                std::filesystem::path(m_path.toStdU16String()), error);
        if (error)
            return cannotWrite(m_path, QString::fromLocal8Bit(error.message()));
        m_partial.keep = true;
        notes << m_notes;
        return {};
    }

private:
    lxw_error write(lxw_row_t row, lxw_col_t column, const QString& value, lxw_format* format) {
        lxw_error error =
            worksheet_write_string(m_sheet, row, column, value.toUtf8().constData(), format);
        if (error == LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED) {
            m_notes << u"%1 第 %2 行“%3”超过 Excel 单元格的上限 %4 字，已截断（CSV 中完整）"_s
                           .arg(m_nativePath)
                           .arg(row + 1)
                           .arg(m_headings.at(column))
                           .arg(cellLimit);
            error = worksheet_write_string(m_sheet, row, column,
                                           truncatedForCell(value).toUtf8().constData(), format);
        }
        return error;
    }

    QString m_path;
    std::vector<bool> m_numbers; // the columns written as numbers (NumberColumns)
    QString m_nativePath;
    PartialFile m_partial; // removed unless finished, after the workbook below is freed
    QStringList m_headings;
    ColumnWidths m_widths;
    std::unique_ptr<lxw_workbook, WorkbookFree> m_workbook;
    lxw_worksheet* m_sheet = nullptr;
    lxw_format* m_text = nullptr;
    lxw_format* m_lines = nullptr;
    lxw_format* m_number = nullptr;
    lxw_row_t m_row = 1;
    QStringList m_notes; // of this file, handed over once it is complete
};

template <typename Start>
QString writeAll(const QString& path, const std::vector<ReceivedRequest>& rows, QStringList& notes,
                 Start start) {
    QString problem;
    const std::unique_ptr<RequestTableWriter> writer = start(path, problem);
    if (!writer)
        return problem;
    for (const ReceivedRequest& request : rows) {
        if (const QString failure = writer->add(request); !failure.isEmpty())
            return failure;
    }
    return writer->finish(notes);
}

} // namespace

std::unique_ptr<RequestTableWriter> startXlsx(const QString& path, QString& problem,
                                              std::vector<bool> numberColumns) {
    auto writer = std::make_unique<XlsxWriter>(path, std::move(numberColumns));
    problem = writer->open();
    return problem.isEmpty() ? std::move(writer) : nullptr;
}

QString writeCsv(const QString& path, const std::vector<ReceivedRequest>& rows) {
    QStringList notes;
    return writeAll(path, rows, notes, startCsv);
}

QString writeXlsx(const QString& path, const std::vector<ReceivedRequest>& rows,
                  QStringList& notes) {
    NumberColumns numbers;
    for (const ReceivedRequest& request : rows)
        numbers.measure(request);
    return writeAll(path, rows, notes, [&](const QString& file, QString& problem) {
        return startXlsx(file, problem, numbers.columns());
    });
}
