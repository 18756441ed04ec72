#include "maker/collect/RequestExport.h"

#include "maker/archive/RequestArchive.h"
#include "maker/collect/RequestTable.h"

using namespace Qt::StringLiterals;

namespace {

// Requests read from the archive at a time: a page's memory, and a look at the stop between.
constexpr qint64 pageRows = 500;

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
    const std::unique_ptr<RequestTableWriter> writer =
        path.endsWith(u".xlsx"_s, Qt::CaseInsensitive) ? startXlsx(path, result.problem)
                                                       : startCsv(path, result.problem);
    if (!writer)
        return result;
    if (report.progress)
        report.progress(0, total);
    std::vector<RequestRow> page;
    do {
        page = archive.requestRows(filter, page.empty() ? nullptr : &page.back(), pageRows,
                                   &result.problem);
        if (!result.problem.isEmpty())
            return result;
        for (const RequestRow& row : page) {
            if (report.stopRequested && report.stopRequested()) {
                result.stopped = true;
                return result;
            }
            result.problem = writer->add({row.sent, row.replyAddress, {}, row.texts, {}});
            if (!result.problem.isEmpty())
                return result;
            ++result.written;
        }
        if (report.progress)
            report.progress(result.written, qMax(total, result.written));
    } while (qint64(page.size()) == pageRows);
    result.problem = writer->finish(result.notes);
    return result;
}
