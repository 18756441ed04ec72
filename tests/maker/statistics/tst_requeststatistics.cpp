// The counts behind the desk's charts, without a window: an archive of known requests across
// months, time zones and states, requests without a date, an empty archive; and the requests
// behind every bar, found again by the filter the bar hands to the requests page.

#include "maker/archive/RequestArchive.h"
#include "maker/statistics/RequestStatistics.h"
#include "maker/statistics/StatisticsRun.h"
#include "maker/statistics/StatisticsTables.h"
#include "tests/maker/archive/ArchiveRequests.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

QDateTime utc(int year, int month, int day, int hour, int minute = 0) {
    return QDateTime(QDate(year, month, day), QTime(hour, minute), Qt::UTC);
}

// One known request: where it comes from, and what the maker's work made of it.
struct Known {
    QDateTime sent;
    QString model;
    QString province;
    RequestState state = RequestState::New;
    std::optional<qint64> contactedAfter = {}; // seconds from the arrival
    QString purpose = u"研发"_s;
};

// The five requests the counts are checked on; arrived a minute after they were sent (the one
// without a date on 2026-03-02).
std::vector<Known> knownRequests() {
    return {
        {utc(2026, 1, 31, 20), u"NV-100"_s, u"广东省"_s, RequestState::New},
        {utc(2026, 2, 10, 8), u"NV-100"_s, u"河北省"_s, RequestState::Contacted, 30 * 60},
        {utc(2026, 2, 15, 8), u"QX-10"_s, u"河北省"_s, RequestState::Shipped, 2 * 86400},
        {utc(2026, 3, 1, 2), QString(), u"浙江省"_s, RequestState::Done, 5 * 3600, u"量产"_s},
        {QDateTime(), u"NV-100"_s, u"浙江省"_s, RequestState::Refused, 4 * 86400},
    };
}

const QDateTime now = utc(2026, 3, 20, 0);

// The requests stored, then their states and first contacts written as the desk's work leaves
// them in the follow-up rows.
bool fill(const QString& path, const std::vector<Known>& requests) {
    RequestArchive archive;
    if (!archive.open(path).isEmpty())
        return false;
    std::vector<ArchiveMail> mails;
    quint32 uid = 1;
    for (const Known& known : requests) {
        TestRequest shape;
        shape.sent = known.sent;
        shape.arrived = (known.sent.isValid() ? known.sent : utc(2026, 3, 2, 9)).addSecs(60);
        shape.mobile = u"1380013%1"_s.arg(uid, 4, 10, QChar(u'0'));
        shape.company = u"公司%1"_s.arg(uid);
        shape.mail = u"buyer%1@example.com"_s.arg(uid);
        ArchiveMail mail = testMail(uid++, shape);
        mail.request.texts.cbb_Model = known.model;
        mail.request.texts.cbb_Region1 = known.province;
        mail.request.texts.cbb_Purpose = known.purpose;
        mail.request.texts.cbb_Person = u"民营企业"_s;
        mails.push_back(std::move(mail));
    }
    if (archive.store(mails).added != int(mails.size()))
        return false;
    sqlite3* db = nullptr;
    if (sqlite3_open(path.toUtf8().constData(), &db) != SQLITE_OK)
        return false;
    bool written = true;
    for (size_t i = 0; i < requests.size(); ++i) {
        const Known& known = requests[i];
        const QByteArray sql =
            "UPDATE request_work SET state = " + QByteArray::number(int(known.state)) +
            (known.contactedAfter ? ", first_contact = strftime('%Y-%m-%dT%H:%M:%SZ', arrived, '+" +
                                        QByteArray::number(*known.contactedAfter) + " seconds')"
                                  : QByteArray()) +
            " WHERE request_id = " + QByteArray::number(qint64(i) + 1);
        written = written && sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) == 0;
    }
    sqlite3_close(db);
    return written;
}

QStringList labels(const std::vector<ChartBar>& bars) {
    QStringList texts;
    for (const ChartBar& bar : bars)
        texts << bar.label + u"="_s + QString::number(bar.count);
    return texts;
}

// The months' counts from January to March 2026 (the last three of the twelve shown).
QList<qint64> firstQuarter(const RequestStatistics& figures) {
    QList<qint64> counts;
    for (const ChartBar& month : figures.months)
        if (month.label.startsWith(u"2026-0"_s) && month.label <= u"2026-03"_s)
            counts << month.count;
    return counts;
}

} // namespace

class TestRequestStatistics final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A folder of its own for each test and row.
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }

    void monthsInTheZone_data();
    void monthsInTheZone();
    void countsEveryChart();
    void barsLeadToTheirRequests();
    void topValuesAndTheRest();
    void emptyArchive();
    void newerFilterSupersedes();

private:
    QString path(const QString& name) const { return m_dir->filePath(name); }
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestRequestStatistics::monthsInTheZone_data() {
    QTest::addColumn<QString>("zone");
    QTest::addColumn<QList<qint64>>("months"); // January, February, March 2026
    QTest::addColumn<QString>("firstWeek");    // the Monday of the week the first request is in
    // 2026-01-31 20:00 UTC is 1 February in Shanghai; 2026-03-01 02:00 UTC still February in
    // Los Angeles.
    QTest::newRow("UTC") << u"UTC"_s << QList<qint64>{1, 2, 1} << u"2026-01-26"_s;
    QTest::newRow("Shanghai") << u"Asia/Shanghai"_s << QList<qint64>{0, 3, 1} << u"2026-01-26"_s;
    QTest::newRow("Los Angeles") << u"America/Los_Angeles"_s << QList<qint64>{1, 3, 0}
                                 << u"2026-01-26"_s;
    // Kathmandu is 5:45 ahead: 2026-02-15 08:00 UTC stays on its day; the first request, Sunday
    // 1 February there, is still in the week of 26 January.
    QTest::newRow("Kathmandu") << u"Asia/Kathmandu"_s << QList<qint64>{0, 3, 1} << u"2026-01-26"_s;
}

void TestRequestStatistics::monthsInTheZone() {
    QFETCH(QString, zone);
    QFETCH(QList<qint64>, months);
    QFETCH(QString, firstWeek);
    const QTimeZone timeZone(zone.toLatin1());
    if (!timeZone.isValid())
        QSKIP("the system has no such time zone");
    QVERIFY(fill(path(u"known.sqlite"_s), knownRequests()));
    RequestArchive archive;
    QCOMPARE(archive.open(path(u"known.sqlite"_s)), QString());
    QString problem;
    const RequestStatistics figures = countStatistics(archive, {}, timeZone, now, &problem);
    QCOMPARE(problem, QString());
    QCOMPARE(figures.months.size(), size_t(12));
    QCOMPARE(figures.months.front().label, u"2025-04"_s);
    QCOMPARE(figures.months.back().label, u"2026-03"_s);
    QCOMPARE(firstQuarter(figures), months);
    QCOMPARE(figures.total, qint64(5));
    QCOMPARE(figures.undated, qint64(1));
    qint64 inWeeks = 0;
    for (const ChartBar& week : figures.weeks) {
        QCOMPARE(week.slice.from.dayOfWeek(), 1);
        QCOMPARE(week.slice.to, week.slice.from.addDays(6));
        inWeeks += week.count;
        if (week.count > 0 && inWeeks == week.count)
            QCOMPARE(week.label, firstWeek);
    }
    QCOMPARE(inWeeks, qint64(4));
}

void TestRequestStatistics::countsEveryChart() {
    QVERIFY(fill(path(u"known.sqlite"_s), knownRequests()));
    RequestArchive archive;
    QCOMPARE(archive.open(path(u"known.sqlite"_s)), QString());
    const RequestStatistics figures =
        countStatistics(archive, {}, QTimeZone(QByteArrayLiteral("UTC")), now);
    QCOMPARE(labels(figures.models), (QStringList{u"NV-100=3"_s, u"（未填）=1"_s, u"QX-10=1"_s}));
    QCOMPARE(labels(figures.provinces), (QStringList{u"河北省=2"_s, u"浙江省=2"_s, u"广东省=1"_s}));
    QCOMPARE(labels(figures.purposes), (QStringList{u"研发=4"_s, u"量产=1"_s}));
    QCOMPARE(labels(figures.companyKinds), QStringList{u"民营企业=5"_s});
    QCOMPARE(labels(figures.states), (QStringList{u"新申请=5"_s, u"已联系=3"_s, u"已寄样=2"_s,
                                                  u"已完成=1"_s, u"已拒绝=1"_s}));
    QCOMPARE(labels(figures.contactTimes),
             (QStringList{u"<1 小时=1"_s, u"1–4 小时=0"_s, u"4–24 小时=1"_s, u"1–3 天=1"_s,
                          u">3 天=1"_s, u"未联系=1"_s}));
    // January: one request never contacted, long overdue; February: one of two within a day;
    // March: the request contacted after five hours.
    const auto month = [&](const QString& label) {
        for (const PromiseMonth& each : figures.promise)
            if (each.label == label)
                return each;
        return PromiseMonth{};
    };
    QCOMPARE(month(u"2026-01"_s).percent(), std::optional(0.0));
    QCOMPARE(month(u"2026-02"_s).percent(), std::optional(50.0));
    QCOMPARE(month(u"2026-03"_s).percent(), std::optional(100.0));
    QCOMPARE(month(u"2025-12"_s).percent(), std::nullopt);

    // The filter of the requests page narrows every chart.
    RequestFilter hebei;
    hebei.province = u"河北省"_s;
    const RequestStatistics narrowed =
        countStatistics(archive, hebei, QTimeZone(QByteArrayLiteral("UTC")), now);
    QCOMPARE(narrowed.total, qint64(2));
    QCOMPARE(labels(narrowed.models), (QStringList{u"NV-100=1"_s, u"QX-10=1"_s}));
    // A date range of the filter is the span of the time charts.
    RequestFilter spring;
    spring.from = QDate(2026, 2, 1);
    spring.to = QDate(2026, 4, 30);
    const RequestStatistics spanned =
        countStatistics(archive, spring, QTimeZone(QByteArrayLiteral("UTC")), now);
    QCOMPARE(spanned.months.size(), size_t(3));
    QCOMPARE(spanned.months.front().label, u"2026-02"_s);

    // The figures as the page's table and the workbook's sheet have them.
    const FigureTable states = figureTable(figures, StatisticsChart::States);
    QCOMPARE(states.headings, (QStringList{u"状态"_s, u"申请数"_s, u"占比（%）"_s}));
    QCOMPARE(states.rows.at(1), (QStringList{u"已联系"_s, u"3"_s, u"60.0"_s}));
    const FigureTable promise = figureTable(figures, StatisticsChart::Promise);
    QCOMPARE(promise.rows.back(), (QStringList{u"2026-03"_s, u"1"_s, u"1"_s, u"100.0"_s}));
    const std::vector<QStringList> sheet = figureSheet(figures);
    QCOMPARE(sheet.front().first(), u"共 5 份申请；按时间的图表未计入无日期 1 份"_s);
}

void TestRequestStatistics::barsLeadToTheirRequests() {
    // Every bar's slice, added to the filter, lets through exactly the requests it counts: what
    // the requests page shows on a click. In the system's zone, which the page's dates use.
    std::vector<Known> requests = knownRequests();
    for (int i = 0; i < 17; ++i)
        requests.push_back({utc(2026, 2, 1 + i, 16 + i % 8), u"M-%1"_s.arg(i), u"省%1"_s.arg(i % 3),
                            RequestState(i % 5),
                            i % 4 == 0 ? std::nullopt : std::optional<qint64>(i * 7200)});
    QVERIFY(fill(path(u"bars.sqlite"_s), requests));
    RequestArchive archive;
    QCOMPARE(archive.open(path(u"bars.sqlite"_s)), QString());
    for (const RequestFilter& base : {RequestFilter{}, [] {
                                          RequestFilter researched;
                                          researched.search = u"研发"_s;
                                          return researched;
                                      }()}) {
        const RequestStatistics figures =
            countStatistics(archive, base, QTimeZone::systemTimeZone(), now);
        QCOMPARE(figures.models.back().label, u"其他"_s);
        for (const StatisticsChart chart : statisticsCharts) {
            const FigureTable table = figureTable(figures, chart);
            for (size_t row = 0; row < table.rows.size(); ++row) {
                RequestFilter behind = base;
                behind.slice = table.slices.at(row);
                const qint64 shown = archive.countRequests(behind);
                // The promise's months count the judged ones; the slice is the whole month.
                const qint64 counted = chart == StatisticsChart::Promise
                                           ? figures.months.at(row).count
                                           : table.rows.at(row).at(1).toLongLong();
                QVERIFY2(shown == counted,
                         qPrintable(u"%1 %2: %3 shown, %4 counted"_s
                                        .arg(chartTitle(chart), table.rows.at(row).first())
                                        .arg(shown)
                                        .arg(counted)));
            }
        }
    }
}

void TestRequestStatistics::topValuesAndTheRest() {
    // Seventeen provinces, the n-th with 18 - n requests: fifteen bars, most first, then 其他
    // with the last two's.
    std::vector<Known> requests;
    for (int province = 1; province <= 17; ++province)
        for (int n = 0; n < 18 - province; ++n)
            requests.push_back(
                {utc(2026, 1, 5, 10), u"NV-100"_s, u"省%1"_s.arg(province, 2, 10, QChar(u'0'))});
    QVERIFY(fill(path(u"top.sqlite"_s), requests));
    RequestArchive archive;
    QCOMPARE(archive.open(path(u"top.sqlite"_s)), QString());
    const RequestStatistics figures = countStatistics(archive, {}, QTimeZone::utc(), now);
    QCOMPARE(figures.provinces.size(), size_t(topBars + 1));
    QCOMPARE(figures.provinces.front().label, u"省01"_s);
    QCOMPARE(figures.provinces.front().count, qint64(17));
    QCOMPARE(figures.provinces.at(14).label, u"省15"_s);
    QCOMPARE(figures.provinces.back().label, u"其他"_s);
    QCOMPARE(figures.provinces.back().count, qint64(2 + 1));
    RequestFilter rest;
    rest.slice = figures.provinces.back().slice;
    QCOMPARE(archive.countRequests(rest), qint64(3));
}

void TestRequestStatistics::emptyArchive() {
    RequestArchive archive;
    QCOMPARE(archive.open(path(u"empty.sqlite"_s)), QString());
    QString problem;
    const RequestStatistics figures = countStatistics(archive, {}, QTimeZone::utc(), now, &problem);
    QCOMPARE(problem, QString());
    QCOMPARE(figures.total, qint64(0));
    QCOMPARE(figures.months.size(), size_t(12));
    QVERIFY(figures.models.empty());
    QCOMPARE(labels(figures.states), (QStringList{u"新申请=0"_s, u"已联系=0"_s, u"已寄样=0"_s,
                                                  u"已完成=0"_s, u"已拒绝=0"_s}));
    QCOMPARE(figures.contactTimes.size(), size_t(6));
    for (const PromiseMonth& month : figures.promise)
        QCOMPARE(month.percent(), std::nullopt);
    QCOMPARE(figureTable(figures, StatisticsChart::States).rows.front().at(2), QString());
}

void TestRequestStatistics::newerFilterSupersedes() {
    QVERIFY(fill(path(u"known.sqlite"_s), knownRequests()));
    StatisticsRun run(path(u"known.sqlite"_s), QTimeZone::utc());
    QSignalSpy counted(&run, &StatisticsRun::counted);
    RequestFilter hebei;
    hebei.province = u"河北省"_s;
    run.start({}, now);
    run.start(hebei, now);
    QVERIFY(run.isRunning());
    QTRY_COMPARE(counted.size(), 1);
    QTest::qWait(50);
    QCOMPARE(counted.size(), 1);
    QVERIFY(!run.isRunning());
    QCOMPARE(counted.first().at(0).value<RequestStatistics>().total, qint64(2));
    QCOMPARE(counted.first().at(1).toString(), QString());

    // An archive that cannot be opened is said, in the maker's words.
    QFile blocking(path(u"a-file"_s));
    QVERIFY(blocking.open(QIODevice::WriteOnly));
    blocking.close();
    StatisticsRun nowhere(path(u"a-file/requests.sqlite"_s), QTimeZone::utc());
    QSignalSpy failed(&nowhere, &StatisticsRun::counted);
    nowhere.start({}, now);
    QTRY_COMPARE(failed.size(), 1);
    QVERIFY(!failed.first().at(1).toString().isEmpty());
}

QTEST_GUILESS_MAIN(TestRequestStatistics)
#include "tst_requeststatistics.moc"
