#include "maker/collect/RequestExport.h"

#include "maker/archive/RequestArchive.h"
#include "maker/collect/RequestTable.h"
#include "maker/statistics/StatisticsTables.h"

using namespace Qt::StringLiterals;

namespace {

// Requests read from the archive at a time: a page's memory, and a look at the stop between.
constexpr qint64 pageRows = 500;

// Hands each request the filter lets through to `take`, a page at a time, until `take` says no;
// false when it stopped early (a stop asked for, a problem in `result`). With `total`, progress
// is reported as the rows are taken.
template <typename Take>
bool eachPage(RequestArchive& archive, const RequestFilter& filter, RequestExport& result,
              const RequestExportReport& report, Take take, qint64 total = -1) {
    std::vector<ReceivedRequest> page;
    qint64 taken = 0;
    do {
        page = archive.requestRows(filter, page.empty() ? nullptr : &page.back(), pageRows,
                                   &result.problem);
        if (!result.problem.isEmpty())
            return false;
        for (const ReceivedRequest& row : page) {
            if (report.stopRequested && report.stopRequested()) {
                result.stopped = true;
                return false;
            }
            if (!take(row))
                return false;
            ++taken;
        }
        if (total >= 0 && report.progress)
            report.progress(taken, qMax(total, taken));
    } while (qint64(page.size()) == pageRows);
    return true;
}

} // namespace

RequestExport exportRequests(const QString& archivePath, const RequestFilter& filter,
                             const QString& path, const RequestExportReport& report) {
    RequestExport result;
    RequestArchive archive;
    if (const QString refused = archive.open(archivePath); !refused.isEmpty()) {
        result.problem = refused;
        return result;
    }
    const qint64 total = archive.countRequests(filter, &result.problem);
    if (!result.problem.isEmpty())
        return result;
    const bool workbook = path.endsWith(u".xlsx"_s, Qt::CaseInsensitive);
    // A workbook's column holds numbers only when every value is one: a first look at the rows,
    // a page at a time, before the first is written.
    NumberColumns numbers;
    if (workbook) {
        const bool complete =
            eachPage(archive, filter, result, report, [&](const ReceivedRequest& row) {
                numbers.measure(row);
                return true;
            });
        if (!complete)
            return result;
    }
    const std::unique_ptr<RequestTableWriter> writer =
        workbook ? startXlsx(path, result.problem, numbers.columns())
                 : startCsv(path, result.problem);
    if (!writer)
        return result;
    if (report.progress)
        report.progress(0, total);
    const bool complete = eachPage(
        archive, filter, result, report,
        [&](const ReceivedRequest& row) {
            result.problem = writer->add(row);
            if (!result.problem.isEmpty())
                return false;
            ++result.written;
            return true;
        },
        total);
    if (!complete)
        return result;
    // The figures of the 统计 page's charts over the same requests, on a sheet of their own.
    if (workbook) {
        const RequestStatistics figures = countStatistics(
            archive, filter, QTimeZone::systemTimeZone(),
            filter.now.isValid() ? filter.now : QDateTime::currentDateTimeUtc(), &result.problem);
        if (result.problem.isEmpty())
            result.problem = writer->addSheet(figureSheetName(), figureSheet(figures));
        if (!result.problem.isEmpty())
            return result;
    }
    result.problem = writer->finish(result.notes);
    return result;
}
