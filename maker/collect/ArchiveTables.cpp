#include "maker/collect/ArchiveTables.h"

#include "maker/archive/ArchiveSnapshot.h"
#include "maker/archive/RequestArchive.h"
#include "maker/archive/WrittenTables.h"
#include "maker/collect/RequestTable.h"

#include <QDateTime>

#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// Raised whenever the writers write other bytes for the same rows, so that every table kept
// from before is written again.
constexpr int writerVersion = 1;

// The times a table shows are local: four instants of two years, summer and winter, as this
// computer shows them, tell a change of zone or of its rules.
QString localZone() {
    QStringList shown;
    for (const int year : {2001, 2021}) {
        for (const int month : {1, 7})
            shown << QDateTime(QDate(year, month, 15), QTime(12, 0), Qt::UTC)
                         .toLocalTime()
                         .toString(Qt::ISODateWithMs);
    }
    return shown.join(u' ');
}

// Everything besides the archive's rows that makes the table's bytes.
QString layoutOf(bool workbook) {
    return u"%1 %2\n%3\n%4"_s.arg(workbook ? u"xlsx"_s : u"csv"_s)
        .arg(writerVersion)
        .arg(requestTableHeadings().join(u'\t'), localZone());
}

struct Pending {
    std::size_t table; // in ArchiveTables::tables
    bool workbook;
    std::unique_ptr<RequestTableWriter> writer;
};

} // namespace

ArchiveTables writeArchiveTables(RequestArchive& archive, const QString& csvPath,
                                 const QString& xlsxPath) {
    ArchiveTables result;
    ArchiveSnapshot snapshot(archive);
    if (!snapshot.problem().isEmpty()) {
        result.problem = snapshot.problem();
        return result;
    }
    WrittenTables records(archive);
    std::vector<Pending> pending;
    std::optional<qint64> recordedRequests;
    bool workbook = false;
    for (const auto& [path, isWorkbook] : {std::pair{csvPath, false}, std::pair{xlsxPath, true}}) {
        if (path.isEmpty())
            continue;
        ArchiveTable& table = result.tables.emplace_back();
        table.path = path;
        const std::optional<WrittenTable> kept = records.find(path);
        if (kept && kept->stamp == snapshot.stamp() && kept->layout == layoutOf(isWorkbook) &&
            kept->file == tableFileState(path)) {
            table.outcome = ArchiveTable::Outcome::Unchanged;
            recordedRequests = kept->requests;
            continue;
        }
        pending.push_back({result.tables.size() - 1, isWorkbook, nullptr});
        workbook = workbook || isWorkbook;
    }
    if (pending.empty()) {
        result.requests = recordedRequests.value_or(0);
        return result;
    }

    NumberColumns numbers;
    if (workbook && !snapshot.eachRequest([&](const ReceivedRequest& request) {
            numbers.measure(request);
            return true;
        })) {
        result.problem = snapshot.problem();
        return result;
    }
    auto failed = [&](Pending& table, const QString& problem) {
        result.tables[table.table].problem = problem;
        table.writer.reset(); // leaves the file as it was
    };
    for (Pending& table : pending) {
        const QString& path = result.tables[table.table].path;
        QString problem;
        table.writer =
            table.workbook ? startXlsx(path, problem, numbers.columns()) : startCsv(path, problem);
        if (!table.writer)
            failed(table, problem);
    }
    qint64 requests = 0;
    const bool whole = snapshot.eachRequest([&](const ReceivedRequest& request) {
        bool writing = false;
        for (Pending& table : pending) {
            if (!table.writer)
                continue;
            if (const QString problem = table.writer->add(request); !problem.isEmpty())
                failed(table, problem);
            writing = writing || table.writer;
        }
        ++requests;
        return writing;
    });
    if (!snapshot.problem().isEmpty()) {
        result.problem = snapshot.problem();
        for (Pending& table : pending)
            failed(table, result.problem);
        return result;
    }
    result.requests = whole ? requests : archive.countRequests({});
    for (Pending& table : pending) {
        ArchiveTable& outcome = result.tables[table.table];
        if (!table.writer)
            continue;
        outcome.problem = table.writer->finish(outcome.notes);
        table.writer.reset();
        if (outcome.problem.isEmpty())
            outcome.outcome = ArchiveTable::Outcome::Written;
    }
    // The records are written once the reading has ended: a write inside the snapshot would
    // wait for it. A record not kept only costs the next run a table written again.
    snapshot.end();
    for (const Pending& table : pending) {
        const ArchiveTable& outcome = result.tables[table.table];
        if (outcome.outcome == ArchiveTable::Outcome::Written)
            records.record(outcome.path, {snapshot.stamp(), result.requests,
                                          layoutOf(table.workbook), tableFileState(outcome.path)});
    }
    return result;
}
