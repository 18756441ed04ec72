#include "maker/collect/RequestTable.h"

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
    return !holdsLineBreaks(field) && field.text != &RequestTexts::edt_CompanyPhone &&
           field.text != &RequestTexts::edt_Phone;
}

// What the workbook makes of each column, from all its rows before the first is written.
struct ColumnShapes {
    std::vector<double> widths;
    std::vector<bool> numbers; // every value a plain number: the column holds numbers
};

// Each column as wide as its widest line, heading included, yet no narrower than 8 (a column
// of short values stays easy to hit) and no wider than 60 (a long description leaves room for
// the other columns on screen). A column of counts or amounts holds numbers, so that a
// spreadsheet sums them; one value that is not a plain number keeps the whole column text.
ColumnShapes columnShapes(const QStringList& headings, const std::vector<CollectedRequest>& rows) {
    constexpr int narrowest = 8;
    constexpr int widest = 60;
    const std::size_t columns = std::size_t(headings.size());
    std::vector<int> widths(columns, narrowest);
    std::vector<bool> numbers(columns, !rows.empty());
    constexpr std::size_t firstField = 2; // after the date sent and the reply address
    for (std::size_t column = 0; column < columns; ++column)
        numbers[column] = numbers[column] && column >= firstField &&
                          column - firstField < requestFields.size() &&
                          mayHoldNumbers(requestFields[column - firstField]);
    auto measure = [&](const QStringList& cells) {
        for (qsizetype column = 0; column < qMin(cells.size(), headings.size()); ++column) {
            for (QStringView line : QStringView(cells.at(column)).split(u'\n')) {
                if (line.endsWith(u'\r'))
                    line.chop(1);
                int& width = widths[std::size_t(column)];
                width = std::max(width, std::min(displayWidth(line), widest));
            }
        }
    };
    measure(headings);
    for (const CollectedRequest& request : rows) {
        const QStringList cells = requestTableRow(request);
        measure(cells);
        for (qsizetype column = 0; column < qMin(cells.size(), headings.size()); ++column) {
            if (numbers[std::size_t(column)] && !isPlainNumber(cells.at(column)))
                numbers[std::size_t(column)] = false;
        }
    }
    return {{widths.begin(), widths.end()}, numbers};
}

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

struct WorkbookClose {
    void operator()(lxw_workbook* workbook) const { workbook_close(workbook); }
};

} // namespace

QStringList requestTableHeadings() {
    QStringList headings{u"发送时间"_s, u"回复地址"_s};
    for (const RequestField& field : requestFields)
        headings << field.heading.toString();
    return headings;
}

QStringList requestTableRow(const CollectedRequest& request) {
    QStringList row{
        request.sent.isValid() ? request.sent.toLocalTime().toString(u"yyyy-MM-dd HH:mm:ss"_s)
                               : QString(),
        // Where an answer goes, not the mail's sender: that is the maker's own account.
        replyAddressOf(request.texts).address,
    };
    for (const RequestField& field : requestFields) {
        const QString& text = request.texts.*field.text;
        row << (holdsLineBreaks(field) ? withoutFinalBreak(text) : text);
    }
    return row;
}

QString writeCsv(const QString& path, const std::vector<CollectedRequest>& rows) {
    QString text = csvLine(requestTableHeadings());
    for (const CollectedRequest& request : rows)
        text += csvLine(requestTableRow(request));

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return u"无法写入 %1：%2"_s.arg(QDir::toNativeSeparators(path), file.errorString());
    const QByteArray bytes = byteOrderMark + text.toUtf8();
    if (file.write(bytes) != bytes.size() || !file.flush() || !file.commit() ||
        file.error() != QFileDevice::NoError)
        return u"无法写入 %1：%2"_s.arg(QDir::toNativeSeparators(path), file.errorString());
    return {};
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
    const QByteArray heading = csvLine(requestTableHeadings()).chopped(2).toUtf8(); // no CR LF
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
    return start.startsWith(heading) && (start.endsWith('\r') || start.endsWith('\n'));
}

QString writeXlsx(const QString& path, const std::vector<CollectedRequest>& rows,
                  QStringList& notes) {
    const QString nativePath = QDir::toNativeSeparators(path);
    // libxlsxwriter writes the file at the end; a name of our own keeps the old file whole
    // until the new one is complete.
    PartialFile partial{
        u"%1.%2.part"_s.arg(path).arg(QRandomGenerator::global()->generate(), 8, 16, QChar(u'0'))};
    const QByteArray partialName = QFile::encodeName(partial.name);

    QStringList written; // the notes of this file, handed over once it is complete
    {
        std::unique_ptr<lxw_workbook, WorkbookClose> workbook(
            workbook_new(partialName.constData()));
        if (!workbook)
            return u"无法写入 %1"_s.arg(nativePath);
        lxw_worksheet* sheet =
            workbook_add_worksheet(workbook.get(), requestSheetName().toUtf8().constData());
        lxw_format* text = workbook_add_format(workbook.get());
        format_set_num_format(text, "@");
        lxw_format* lines = workbook_add_format(workbook.get());
        format_set_num_format(lines, "@");
        format_set_text_wrap(lines);
        lxw_format* heading = workbook_add_format(workbook.get());
        format_set_num_format(heading, "@");
        format_set_bold(heading);
        lxw_format* number = workbook_add_format(workbook.get());
        format_set_num_format(number, "General");

        const QStringList headings = requestTableHeadings();
        // Cells typed in later take their column's kind: a phone number keeps its leading zero,
        // a count added by hand is summed with the others.
        const ColumnShapes shapes = columnShapes(headings, rows);
        for (lxw_col_t column = 0; column < lxw_col_t(shapes.widths.size()); ++column)
            worksheet_set_column(sheet, column, column, shapes.widths[column],
                                 shapes.numbers[column] ? number : text);
        worksheet_freeze_panes(sheet, 1, 0);

        auto write = [&](lxw_row_t row, lxw_col_t column, const QString& value,
                         lxw_format* format) -> lxw_error {
            lxw_error error =
                worksheet_write_string(sheet, row, column, value.toUtf8().constData(), format);
            if (error == LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED) {
                written << u"%1 第 %2 行“%3”超过 Excel 单元格的上限 %4 字，已截断（CSV 中完整）"_s
                               .arg(nativePath)
                               .arg(row + 1)
                               .arg(headings.at(column))
                               .arg(cellLimit);
                error = worksheet_write_string(
                    sheet, row, column, truncatedForCell(value).toUtf8().constData(), format);
            }
            return error;
        };

        for (lxw_col_t column = 0; column < lxw_col_t(headings.size()); ++column) {
            if (const lxw_error error = write(0, column, headings.at(column), heading))
                return u"无法写入 %1：%2"_s.arg(nativePath, xlsxError(error));
        }
        lxw_row_t row = 1;
        for (const CollectedRequest& request : rows) {
            // A line break inside a cell is a lone LF in Excel; a CR would show as a stray sign.
            QStringList cells = requestTableRow(request).replaceInStrings(u"\r\n"_s, u"\n"_s);
            for (lxw_col_t column = 0; column < lxw_col_t(cells.size()); ++column) {
                if (replaceNonXml(cells[column]))
                    written
                        << u"%1：“%2”含有 XLSX 无法保存的控制字符，已换成 \uFFFD（CSV 中原样保留）"_s
                               .arg(QDir::toNativeSeparators(request.origin), headings.at(column));
                const QString& cell = cells.at(column);
                const lxw_error error =
                    shapes.numbers[column]
                        ? worksheet_write_number(sheet, row, column, cell.toDouble(), number)
                        : write(row, column, cell, cell.contains(u'\n') ? lines : text);
                if (error)
                    return u"无法写入 %1：%2"_s.arg(nativePath, xlsxError(error));
            }
            ++row;
        }

        if (const lxw_error error = workbook_close(workbook.release()))
            return u"无法写入 %1：%2"_s.arg(nativePath, xlsxError(error));
    }

    std::error_code error;
    std::filesystem::rename(std::filesystem::path(partial.name.toStdU16String()),
                            std::filesystem::path(path.toStdU16String()), error);
    if (error)
        return u"无法写入 %1：%2"_s.arg(nativePath, QString::fromLocal8Bit(error.message()));
    partial.keep = true;
    notes << written;
    return {};
}
