#include "maker/archive/RequestArchive.h"
#include "maker/archive/RequestWork.h"
#include "maker/archive/WrittenTables.h"
#include "maker/collect/ArchiveTables.h"
#include "maker/collect/CollectFixture.h"
#include "support/FileSizeLimit.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

using Outcome = ArchiveTable::Outcome;

// Requests 0 … count-1, sent a minute apart from `first` on (every `undated`-th without a date,
// when given), each with its number in the company's name.
std::vector<ArchiveMail> requests(int from, int count, int undated = 0) {
    std::vector<ArchiveMail> mails;
    for (int n = from; n < from + count; ++n) {
        ArchiveMail mail;
        mail.request.kind = ReceivedRequest::Kind::Request;
        mail.request.messageId = u"<%1@tables.example>"_s.arg(n);
        if (undated == 0 || n % undated != 0)
            mail.request.sent = QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC).addSecs(60 * n);
        mail.request.texts = filledIn();
        mail.request.texts.edt_Company = u"公司 %1"_s.arg(n);
        mail.raw = mail.request.messageId.toUtf8();
        mail.size = mail.raw.size();
        mails.push_back(std::move(mail));
    }
    return mails;
}

std::vector<Outcome> outcomes(const ArchiveTables& tables) {
    std::vector<Outcome> kinds;
    for (const ArchiveTable& table : tables.tables)
        kinds.push_back(table.outcome);
    return kinds;
}

// The companies of the table's rows, in the file's order, heading left out.
QStringList companies(const QString& path) {
    const QJsonArray rows = readTable(path).value(u"rows").toArray();
    QStringList names;
    for (qsizetype row = 1; row < rows.size(); ++row)
        names << strings(rows.at(row)).at(columnOf(u"企业名称"_s));
    return names;
}

} // namespace

// The collect tool's tables written from the archive: left alone while nothing changed, written
// again after any change a table shows, a request at a time in the table's order, and whole or
// not at all.
class TestArchiveTables : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void nothingNewLeavesTheFilesUntouched();
    void aChangeTheTableShowsWritesItAgain_data();
    void aChangeTheTableShowsWritesItAgain();
    void everyRowInTheTablesOrder_data();
    void everyRowInTheTablesOrder();
    void aFailedWriteLeavesTheOldTableWhole();

private:
    QString path(const QString& name) const { return m_dir->filePath(name); }
    // The one table `name` (.csv or .xlsx) of the test's folder, written from the archive.
    ArchiveTables write(const QString& name) {
        const QString table = path(name);
        const bool workbook = name.endsWith(u".xlsx"_s);
        return writeArchiveTables(m_archive, workbook ? QString() : table,
                                  workbook ? table : QString());
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    RequestArchive m_archive;
};

void TestArchiveTables::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QCOMPARE(m_archive.open(path(u"requests.sqlite"_s)), QString());
    QCOMPARE(m_archive.store(requests(0, 3)).newRequests, 3);
}

void TestArchiveTables::nothingNewLeavesTheFilesUntouched() {
    const QString csv = path(u"t.csv"_s), xlsx = path(u"t.xlsx"_s);
    const ArchiveTables first = writeArchiveTables(m_archive, csv, xlsx);
    QCOMPARE(outcomes(first), (std::vector{Outcome::Written, Outcome::Written}));
    QCOMPARE(first.requests, 3);
    const QByteArray csvBytes = fileBytes(csv), xlsxBytes = fileBytes(xlsx);
    const TableFileState csvState = tableFileState(csv), xlsxState = tableFileState(xlsx);
    // Copies of what is held change nothing either.
    QCOMPARE(m_archive.store(requests(0, 3)).copies, 3);

    const ArchiveTables again = writeArchiveTables(m_archive, csv, xlsx);
    QCOMPARE(outcomes(again), (std::vector{Outcome::Unchanged, Outcome::Unchanged}));
    QCOMPARE(again.requests, 3);
    QCOMPARE(fileBytes(csv), csvBytes);
    QCOMPARE(fileBytes(xlsx), xlsxBytes);
    QVERIFY(tableFileState(csv) == csvState);
    QVERIFY(tableFileState(xlsx) == xlsxState);
    QCOMPARE(QDir(m_dir->path()).entryList({u"t.*"_s}, QDir::Files),
             (QStringList{u"t.csv"_s, u"t.xlsx"_s}));
    // A table asked for at another path is written there; the kept one stays as it is.
    const ArchiveTables other = writeArchiveTables(m_archive, path(u"other.csv"_s), xlsx);
    QCOMPARE(outcomes(other), (std::vector{Outcome::Written, Outcome::Unchanged}));
}

void TestArchiveTables::aChangeTheTableShowsWritesItAgain_data() {
    QTest::addColumn<std::function<void(RequestArchive&, const QString&)>>("change");
    QTest::addColumn<QString>("heading"); // the column that shows it, with the first request's
    QTest::addColumn<QString>("cell");    // cell after it; empty: the table's file changed

    const QDateTime at = QDateTime::currentDateTimeUtc();
    auto first = [](RequestArchive& archive) {
        const ReceivedRequest held = archive.requests().front();
        return std::vector<SeenRequest>{{held.id, held.progress.version}};
    };
    QTest::newRow("a state set in the desk")
        << std::function([=](RequestArchive& archive, const QString&) {
               QVERIFY(RequestWork(archive)
                           .setState(first(archive), RequestState::Contacted, {}, u"李娜"_s, at)
                           .ok());
           })
        << u"状态"_s << u"已联系"_s;
    QTest::newRow("an owner set in the desk") << std::function([=](RequestArchive& archive,
                                                                   const QString&) {
        QVERIFY(RequestWork(archive).setOwner(first(archive), u"李娜"_s, u"李娜"_s, at).ok());
    }) << u"负责人"_s << u"李娜"_s;
    QTest::newRow("a note written in the desk")
        << std::function([=](RequestArchive& archive, const QString&) {
               QCOMPARE(RequestWork(archive).addNote(first(archive).front().id, u"已电话联系"_s,
                                                     u"李娜"_s, at),
                        QString());
           })
        << u"最后备注"_s << u"已电话联系"_s;
    QTest::newRow("a new request stored")
        << std::function([](RequestArchive& archive, const QString&) {
               QCOMPARE(archive.store(requests(3, 1)).newRequests, 1);
           })
        << u"企业名称"_s << u"公司 0"_s;
    QTest::newRow("the table edited or saved again, its size kept")
        << std::function([](RequestArchive&, const QString& table) {
               QByteArray bytes = fileBytes(table);
               QThread::msleep(20); // a time the file system tells apart
               QVERIFY(writeFile(table, bytes.replace("公司 1", "公司 9")));
           })
        << u""_s << u""_s;
    QTest::newRow("the table removed") << std::function([](RequestArchive&, const QString& table) {
        QVERIFY(QFile::remove(table));
    }) << u""_s << u""_s;
}

// The table's file is the one written when it was kept, or it is written again.
void TestArchiveTables::aChangeTheTableShowsWritesItAgain() {
    QFETCH(std::function<void(RequestArchive&, const QString&)>, change);
    QFETCH(QString, heading);
    QFETCH(QString, cell);

    for (const QString& name : {u"t.csv"_s, u"t.xlsx"_s}) {
        init();
        const QString table = path(name);
        QCOMPARE(outcomes(write(name)), std::vector{Outcome::Written});
        change(m_archive, table);
        QCOMPARE(outcomes(write(name)), std::vector{Outcome::Written});
        const QJsonArray rows = readTable(table).value(u"rows").toArray();
        QCOMPARE(strings(rows.at(2)).at(columnOf(u"企业名称"_s)), u"公司 1"_s);
        if (!heading.isEmpty())
            QCOMPARE(strings(rows.at(1)).at(columnOf(heading)), cell);
        QCOMPARE(outcomes(write(name)), std::vector{Outcome::Unchanged});
    }
}

void TestArchiveTables::everyRowInTheTablesOrder_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("CSV") << u"t.csv"_s;
    QTest::newRow("XLSX") << u"t.xlsx"_s;
}

// A few thousand requests stored out of order, some without a date: the table holds each once,
// by date, those without one last in the order stored, read back by a reader not ours.
void TestArchiveTables::everyRowInTheTablesOrder() {
    QFETCH(QString, name);

    constexpr int stored = 3000, undated = 7;
    std::vector<ArchiveMail> later = requests(1500, 1500, undated);
    QCOMPARE(m_archive.store(later).newRequests, 1500);
    QCOMPARE(m_archive.store(requests(3, 1497, undated)).newRequests, 1497);
    QStringList expected;
    for (int n = 0; n < stored; ++n) {
        if (n < 3 || n % undated != 0)
            expected << u"公司 %1"_s.arg(n);
    }
    for (const int from : {1500, 3}) { // undated, in the order stored
        for (int n = from; n < (from == 3 ? 1500 : stored); ++n) {
            if (n % undated == 0)
                expected << u"公司 %1"_s.arg(n);
        }
    }

    const ArchiveTables tables = write(name);
    QCOMPARE(outcomes(tables), std::vector{Outcome::Written});
    QCOMPARE(tables.requests, stored);
    QCOMPARE(companies(path(name)), expected);
}

// A write that fails half-way (the disk full) leaves the table written before as it was, and
// no file of its own; the next run writes it.
void TestArchiveTables::aFailedWriteLeavesTheOldTableWhole() {
#ifdef Q_OS_UNIX
    for (const QString& name : {u"t.csv"_s, u"t.xlsx"_s}) {
        init();
        const QString table = path(name);
        QCOMPARE(outcomes(write(name)), std::vector{Outcome::Written});
        const QByteArray before = fileBytes(table);
        QCOMPARE(m_archive.store(requests(3, 2000)).newRequests, 2000);
        ArchiveTables failed;
        {
            const FileSizeLimit limit(16 * 1024);
            QVERIFY(limit.active());
            failed = write(name);
        }
        QCOMPARE(outcomes(failed), std::vector{Outcome::Failed});
        QVERIFY(!failed.tables.front().problem.isEmpty());
        QCOMPARE(fileBytes(table), before);
        QCOMPARE(QDir(m_dir->path()).entryList({u"t.*"_s}, QDir::Files), QStringList{name});

        QCOMPARE(outcomes(write(name)), std::vector{Outcome::Written});
        QCOMPARE(companies(table).size(), 2003);
    }
#else
    QSKIP("no file size limit on this system");
#endif
}

QTEST_GUILESS_MAIN(TestArchiveTables)
#include "tst_archivetables.moc"
