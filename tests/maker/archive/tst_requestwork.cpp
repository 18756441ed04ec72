// The maker's work on the archive's requests: states and their history, several requests at
// once, two desks on one archive, the lists the maker edits, the change stamp, reference numbers,
// the filters of the work, the upgrade of an archive of the third format, and a change kept by a
// program killed right after it.

#include "ArchiveRequests.h"
#include "BerlinZone.h"
#include "maker/archive/ReferenceNumber.h"
#include "maker/archive/RequestWork.h"
#include "maker/archive/WaitingTime.h"
#include "support/ArchiveSql.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <functional>
#include <latch>
#include <optional>
#include <thread>

using namespace Qt::StringLiterals;

using Kind = HistoryEntry::Kind;
Q_DECLARE_METATYPE(RequestState)
Q_DECLARE_METATYPE(std::vector<Kind>)

namespace {

const QDateTime monday(QDate(2027, 1, 4), QTime(9, 0), Qt::UTC);

SeenRequest seen(RequestWork& work, qint64 id) {
    const std::optional<RequestProgress> now = work.progress(id);
    return {id, now ? now->version : -1};
}

std::vector<Kind> kinds(const std::vector<HistoryEntry>& entries) {
    std::vector<Kind> found;
    for (const HistoryEntry& entry : entries)
        found.push_back(entry.kind);
    return found;
}

// Reached by the test program started again with these arguments: one change, told on standard
// output once it has returned, then a wait for the kill.
constexpr char oneChange[] = "--one-change";

int makeOneChangeAndWait(const QString& file) {
    RequestArchive archive;
    if (!archive.open(file).isEmpty())
        return 2;
    RequestWork work(archive);
    if (!work.setOwner({seen(work, 1)}, u"李四"_s, u"李四"_s, monday).ok() ||
        !work.addNote(1, u"电话联系，客户要 0402 封装"_s, u"李四"_s, monday).isEmpty())
        return 3;
    std::fputs("changed\n", stdout);
    std::fflush(stdout);
    std::getchar(); // the kill comes first
    return 0;
}

} // namespace

class TestRequestWork : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_dir.isValid()); }
    void transitions_data();
    void transitions();
    void severalAtOnceAndTwoDesks();
    void historyCannotBeRewritten();
    void listsAndStampShared();
    void referenceNumbers();
    void referenceNumbersUnderTwoWriters();
    void filtersOfTheWork();
    void workFiltersPageByPage();
    void upgradeFromTheThirdFormat();
    void upgradeFromTheFourthFormat();
    void changeSurvivesAKill();

private:
    QString path(const QString& name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
    int m_files = 0;
};

void TestRequestWork::transitions_data() {
    QTest::addColumn<QList<RequestState>>("before"); // set first, each with a reason
    QTest::addColumn<RequestState>("state");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("problem");         // part of it; empty: done
    QTest::addColumn<std::vector<Kind>>("added"); // the history's new lines
    QTest::addColumn<bool>("contacted");          // firstContact set afterwards

    using S = RequestState;
    QTest::newRow("新申请 → 已联系") << QList<S>{} << S::Contacted << QString() << QString()
                                     << std::vector<Kind>{Kind::State, Kind::FirstContact} << true;
    QTest::newRow("新申请 → 已拒绝 with a reason")
        << QList<S>{} << S::Refused << u"非目标客户"_s << QString()
        << std::vector<Kind>{Kind::State, Kind::FirstContact} << true;
    QTest::newRow("已完成 without an outcome") << QList<S>{S::Contacted} << S::Done << u"  "_s
                                               << u"需要注明结果"_s << std::vector<Kind>{} << true;
    QTest::newRow("已拒绝 without a reason")
        << QList<S>{} << S::Refused << QString() << u"拒绝原因"_s << std::vector<Kind>{} << false;
    QTest::newRow("set back: 已寄样 → 新申请")
        << QList<S>{S::Contacted, S::Shipped} << S::New << QString() << QString()
        << std::vector<Kind>{Kind::State} << true;
    QTest::newRow("set back: 已完成 → 已联系")
        << QList<S>{S::Done} << S::Contacted << QString() << QString()
        << std::vector<Kind>{Kind::State} << true;
    QTest::newRow("another outcome of 已完成")
        << QList<S>{S::Done} << S::Done << u"无下文"_s << QString()
        << std::vector<Kind>{Kind::State} << true;
    QTest::newRow("the same state again: no change")
        << QList<S>{S::Contacted} << S::Contacted << QString() << QString() << std::vector<Kind>{}
        << true;
}

// Every change of state is a line of the history with who and when; the first change away from
// 新申请 is the first contact; a state set back forgets nothing; a refusal writes nothing.
void TestRequestWork::transitions() {
    QFETCH(QList<RequestState>, before);
    QFETCH(RequestState, state);
    QFETCH(QString, reason);
    QFETCH(QString, problem);
    QFETCH(std::vector<Kind>, added);
    QFETCH(bool, contacted);

    RequestArchive archive;
    QCOMPARE(archive.open(path(u"transitions-%1.sqlite"_s.arg(++m_files))), QString());
    const std::vector<qint64> ids = storeRequests(archive, {{}});
    QCOMPARE(ids.size(), std::size_t(1));
    RequestWork work(archive);
    QDateTime at = monday;
    for (const RequestState step : before) {
        at = at.addSecs(3600);
        QVERIFY(work.setState({seen(work, ids[0])}, step, u"转为订单"_s, u"张三"_s, at).ok());
    }
    const RequestProgress was = *work.progress(ids[0]);
    const std::size_t lines = work.history(ids[0]).size();

    const QDateTime now = at.addSecs(3600);
    const ChangeResult result =
        work.setState({{ids[0], was.version}}, state, reason, u"李四"_s, now);
    QVERIFY2(problem.isEmpty() ? result.problem.isEmpty() : result.problem.contains(problem),
             qPrintable(result.problem));
    const RequestProgress is = *work.progress(ids[0]);
    const std::vector<HistoryEntry> history = work.history(ids[0]);
    QCOMPARE(kinds({history.begin() + qsizetype(lines), history.end()}), added);
    QCOMPARE(is.firstContact.isValid(), contacted);
    if (!problem.isEmpty() || added.empty()) {
        QCOMPARE(is, was);
        return;
    }
    QCOMPARE(is.state, state);
    QCOMPARE(is.version, was.version + 1);
    QCOMPARE(result.changed.size(), std::size_t(1));
    QCOMPARE(result.changed.front(), is);
    QCOMPARE(is.reason, stateNeedsReason(state) ? reason : QString());
    const HistoryEntry& line = history[lines];
    QCOMPARE(line.who, u"李四"_s);
    QCOMPARE(line.at, now);
    QCOMPARE(line.before, stateText(was.state));
    QCOMPARE(line.after, stateText(state));
    // The first contact is the first change's, kept when the state is set back.
    QCOMPARE(is.firstContact, before.isEmpty() ? now : monday.addSecs(3600));
}

// One change on several requests, and a second desk that changed one of them meanwhile: the
// change is refused whole, the conflict shows what is stored and what was asked.
void TestRequestWork::severalAtOnceAndTwoDesks() {
    const QString file = path(u"two-desks.sqlite"_s);
    RequestArchive first;
    QCOMPARE(first.open(file), QString());
    const std::vector<qint64> ids = storeRequests(first, {{}, {}, {}});
    RequestWork desk(first);
    std::vector<SeenRequest> shown;
    for (const qint64 id : ids)
        shown.push_back(seen(desk, id));

    ChangeResult owned = desk.setOwner(shown, u"张三"_s, u"张三"_s, monday);
    QVERIFY2(owned.ok(), qPrintable(owned.problem));
    QCOMPARE(owned.changed.size(), std::size_t(3));
    for (const RequestProgress& row : owned.changed)
        QCOMPARE(row.owner, u"张三"_s);
    shown.clear();
    for (const RequestProgress& row : owned.changed)
        QCOMPARE(row.version, 2);
    for (const qint64 id : ids)
        shown.push_back(seen(desk, id));

    // A note writes over nothing: it needs no version and leaves it.
    QCOMPARE(desk.addNote(ids[1], u"电话联系，客户要 0402 封装"_s, u"张三"_s, monday), QString());
    QCOMPARE(desk.progress(ids[1])->lastNote, u"电话联系，客户要 0402 封装"_s);
    QCOMPARE(desk.progress(ids[1])->version, shown[1].version);
    QVERIFY(!desk.addNote(ids[1], u"  "_s, u"张三"_s, monday).isEmpty());

    // The second desk sets a follow-up date on the second request.
    RequestArchive second;
    QCOMPARE(second.open(file), QString());
    RequestWork otherDesk(second);
    QVERIFY(otherDesk.setFollowUp({shown[1]}, QDate(2027, 1, 8), u"李四"_s, monday).ok());

    const ChangeResult refused =
        desk.setState(shown, RequestState::Contacted, {}, u"张三"_s, monday.addSecs(60));
    QVERIFY(refused.problem.isEmpty());
    QCOMPARE(refused.conflicts.size(), std::size_t(1));
    const ProgressConflict& conflict = refused.conflicts.front();
    QCOMPARE(conflict.id, ids[1]);
    QCOMPARE(conflict.seenVersion, shown[1].version);
    QCOMPARE(conflict.stored.followUp, QDate(2027, 1, 8));
    QCOMPARE(conflict.stored.version, shown[1].version + 1);
    QCOMPARE(conflict.asked.state, std::optional(RequestState::Contacted));
    for (const qint64 id : ids)
        QCOMPARE(desk.progress(id)->state, RequestState::New);

    // Seen again, the change goes through; each request has its own history.
    shown[1] = seen(desk, ids[1]);
    QVERIFY(desk.setState(shown, RequestState::Contacted, {}, u"张三"_s, monday).ok());
    QCOMPARE(kinds(desk.history(ids[0])),
             (std::vector<Kind>{Kind::Owner, Kind::State, Kind::FirstContact}));
    QCOMPARE(kinds(desk.history(ids[1])),
             (std::vector<Kind>{Kind::Owner, Kind::Note, Kind::FollowUp, Kind::State,
                                Kind::FirstContact}));
    const HistoryEntry followUp = desk.history(ids[1])[2];
    QCOMPARE(followUp.who, u"李四"_s);
    QCOMPARE(followUp.before, QString());
    QCOMPARE(followUp.after, u"2027-01-08"_s);

    // A request the archive does not hold refuses the whole change.
    QVERIFY(!desk.setOwner({seen(desk, ids[0]), {99, 1}}, u"王五"_s, u"王五"_s, monday)
                 .problem.isEmpty());
    QCOMPARE(desk.progress(ids[0])->owner, u"张三"_s);

    // A shipment with its state, kept when the state is set back; a reply recorded later does not
    // move the first contact.
    const Shipment parcel{u"顺丰"_s, u"SF1234567890"_s, QDate(2027, 1, 5), u"2 片"_s};
    QVERIFY(desk.ship(seen(desk, ids[2]), parcel, u"张三"_s, monday.addDays(1)).ok());
    QVERIFY(desk.setState({seen(desk, ids[2])}, RequestState::Contacted, {}, u"张三"_s,
                          monday.addDays(2))
                .ok());
    QCOMPARE(desk.progress(ids[2])->shipment, parcel);
    QCOMPARE(desk.history(ids[2]).back().kind, Kind::State);
    QCOMPARE(desk.recordFirstContact(ids[2], monday.addDays(3), u"邮件"_s), QString());
    QCOMPARE(desk.progress(ids[2])->firstContact, monday);
}

void TestRequestWork::historyCannotBeRewritten() {
    const QString file = path(u"history.sqlite"_s);
    {
        RequestArchive archive;
        QCOMPARE(archive.open(file), QString());
        const std::vector<qint64> ids = storeRequests(archive, {{}});
        RequestWork work(archive);
        QCOMPARE(work.addNote(ids[0], u"第一次电话"_s, u"张三"_s, monday), QString());
    }
    // Not through the program, nor behind its back.
    QVERIFY(!executeOnArchive(file, "UPDATE request_history SET detail = 'rewritten'"));
    QVERIFY(!executeOnArchive(file, "DELETE FROM request_history"));
    QVERIFY(!executeOnArchive(file, "INSERT OR REPLACE INTO request_history "
                                    "SELECT id, request_id, at, who, kind, before, after, 'x' "
                                    "FROM request_history"));
    RequestArchive archive;
    QCOMPARE(archive.open(file), QString());
    RequestWork work(archive);
    const std::vector<HistoryEntry> history = work.history(1);
    QCOMPARE(history.size(), std::size_t(1));
    QCOMPARE(history.front().detail, u"第一次电话"_s);
    QCOMPARE(history.front().at, monday);
}

// The lists live in the archive: what one desk sets, another reads; every change moves the stamp
// another desk reads.
void TestRequestWork::listsAndStampShared() {
    const QString file = path(u"lists.sqlite"_s);
    RequestArchive first;
    RequestArchive second;
    QCOMPARE(first.open(file), QString());
    QCOMPARE(second.open(file), QString());
    RequestWork desk(first);
    RequestWork otherDesk(second);
    QCOMPARE(desk.choices(ChoiceList::Outcomes), defaultChoices(ChoiceList::Outcomes));
    QCOMPARE(desk.choices(ChoiceList::RefusalReasons),
             (QStringList{u"非目标客户"_s, u"信息不全"_s, u"重复申请"_s, u"样品停产"_s}));

    qint64 stamp = otherDesk.changeStamp();
    const auto moved = [&] {
        const qint64 now = otherDesk.changeStamp();
        const bool changed = now != stamp;
        stamp = now;
        return changed;
    };
    QCOMPARE(desk.setChoices(ChoiceList::Outcomes,
                             {u"转为订单"_s, u" 项目暂停 "_s, u""_s, u"转为订单"_s}),
             QString());
    QCOMPARE(otherDesk.choices(ChoiceList::Outcomes), (QStringList{u"转为订单"_s, u"项目暂停"_s}));
    QCOMPARE(otherDesk.choices(ChoiceList::RefusalReasons),
             defaultChoices(ChoiceList::RefusalReasons));
    QVERIFY(moved());
    const std::vector<qint64> ids = storeRequests(first, {{}});
    QVERIFY(moved());
    QVERIFY(!moved());
    QVERIFY(desk.setOwner({seen(desk, ids[0])}, u"张三"_s, u"张三"_s, monday).ok());
    QVERIFY(moved());
    QCOMPARE(desk.addNote(ids[0], u"寄样前确认地址"_s, u"张三"_s, monday), QString());
    QVERIFY(moved());
    QVERIFY(first.markSeen(ids[0]));
    QVERIFY(moved());
}

void TestRequestWork::referenceNumbers() {
    if (!inBerlinsZone())
        QSKIP("the local days need the zone CTest gives the test (Europe/Berlin)");
    RequestArchive archive;
    QCOMPARE(archive.open(path(u"references.sqlite"_s)), QString());
    // 22:30 UTC is 23:30 in Berlin that day; 23:30 UTC already the next day there. The arrival
    // counts, not the customer's Date; without one, the Date.
    const QDateTime evening(QDate(2024, 3, 30), QTime(22, 30), Qt::UTC);
    const std::vector<qint64> ids =
        storeRequests(archive, {{.sent = evening.addDays(-5), .arrived = evening},
                                {.sent = evening.addSecs(3600)},
                                {.arrived = evening.addSecs(60)},
                                {.sent = evening.addDays(-5), .arrived = evening.addSecs(7200)}});
    RequestWork work(archive);
    QStringList references;
    for (const qint64 id : ids)
        references << work.progress(id)->reference;
    QCOMPARE(references, (QStringList{u"SR-20240330-0001"_s, u"SR-20240331-0001"_s,
                                      u"SR-20240330-0002"_s, u"SR-20240331-0002"_s}));
    QCOMPARE(work.progress(ids[1])->arrived, evening.addSecs(3600));
    QCOMPARE(archive.requests().front().progress.reference, u"SR-20240330-0001"_s);

    // Searchable, alone or as its parts.
    QCOMPARE(archive.countRequests({u"SR-20240331-0002"_s, {}, {}, {}, {}}), qint64(1));
    QCOMPARE(archive.countRequests({u"sr-20240330"_s, {}, {}, {}, {}}), qint64(2));
    QCOMPARE(archive.requestRows({u"20240331-0001"_s, {}, {}, {}, {}}, nullptr, 10).front().id,
             ids[1]);
    // With words of the request's columns, each found in either; a number's digits in both. The
    // count agrees with the rows (-1 appended when it does not).
    const auto found = [&](const QString& search) {
        QList<qint64> rows;
        for (const ReceivedRequest& row :
             archive.requestRows({search, {}, {}, {}, {}}, nullptr, 10))
            rows << row.id;
        std::sort(rows.begin(), rows.end());
        if (archive.countRequests({search, {}, {}, {}, {}}) != rows.size())
            rows << -1;
        return rows;
    };
    QCOMPARE(found(u"SR-20240331 星河电子"_s), (QList<qint64>{ids[1], ids[3]}));
    QCOMPARE(found(u"20240330-0002 13800138000 王工"_s), (QList<qint64>{ids[2]}));
    QCOMPARE(found(u"0002 sr"_s), (QList<qint64>{ids[2], ids[3]}));
    QCOMPARE(found(u"138001"_s), (QList<qint64>{ids[0], ids[1], ids[2], ids[3]}));
    QCOMPARE(found(u"-0001 +86 138"_s), (QList<qint64>{ids[0], ids[1]}));
    QCOMPARE(found(u"SR-20240331 无此公司"_s), QList<qint64>{});
    // Unique whatever writes it.
    QVERIFY(!executeOnArchive(archive.filePath(),
                              "UPDATE request_work SET reference = 'SR-20240330-0001' "
                              "WHERE request_id = 2"));

    QCOMPARE(referenceNumber(QDate(2027, 1, 4), 12345), u"SR-20270104-12345"_s);
    QCOMPARE(referenceParts(u"SR-20270104-0007"_s)->sequence, 7);
    QVERIFY(!referenceParts(u"SR-20270230-0001"_s));
    QVERIFY(!referenceParts(u"SR-20270104-0000"_s));
}

// Two programs storing requests of one day at the same moment never take one number twice.
void TestRequestWork::referenceNumbersUnderTwoWriters() {
    const QString file = path(u"two-writers.sqlite"_s);
    {
        RequestArchive archive;
        QCOMPARE(archive.open(file), QString());
    }
    constexpr int each = 25;
    std::vector<QString> problems(2);
    {
        std::latch start(2);
        std::vector<std::jthread> writers;
        for (int writer = 0; writer < 2; ++writer)
            writers.emplace_back([&, writer] {
                RequestArchive archive;
                problems[std::size_t(writer)] = archive.open(file);
                start.arrive_and_wait();
                for (int i = 0; i < each && problems[std::size_t(writer)].isEmpty(); ++i) {
                    const quint32 uid = quint32(writer * 1000 + i);
                    problems[std::size_t(writer)] =
                        archive.store({testMail(uid, {.arrived = monday.addSecs(uid)})}).problem;
                }
            });
    }
    for (const QString& problem : problems)
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    RequestArchive archive;
    QCOMPARE(archive.open(file), QString());
    QSet<QString> references;
    for (const ReceivedRequest& held : archive.requests())
        references.insert(held.progress.reference);
    QCOMPARE(references.size(), 2 * each);
    const QDate day = monday.toLocalTime().date();
    for (int sequence = 1; sequence <= 2 * each; ++sequence)
        QVERIFY(references.contains(referenceNumber(day, sequence)));
}

// The work's filters, the counts per state and the overdue count, at the injected clock's now.
void TestRequestWork::filtersOfTheWork() {
    RequestArchive archive;
    QCOMPARE(archive.open(path(u"filters.sqlite"_s)), QString());
    const QDateTime now = monday.addDays(3);
    const std::vector<qint64> ids =
        storeRequests(archive, {{.arrived = now.addSecs(-promisedSeconds)},     // overdue
                                {.arrived = now.addSecs(-promisedSeconds + 1)}, // not yet
                                {.arrived = now.addDays(-2)},                   // contacted
                                {.arrived = now.addDays(-2)}});
    RequestWork work(archive);
    QVERIFY(
        work.setState({seen(work, ids[2])}, RequestState::Contacted, {}, u"张三"_s, now.addDays(-1))
            .ok());
    QVERIFY(work.setState({seen(work, ids[3])}, RequestState::Refused, u"信息不全"_s, u"李四"_s,
                          now.addDays(-1))
                .ok());
    QVERIFY(
        work.setOwner({seen(work, ids[0]), seen(work, ids[2])}, u"张三"_s, u"张三"_s, now).ok());
    QVERIFY(work.setFollowUp({seen(work, ids[1])}, now.toLocalTime().date(), u"张三"_s, now).ok());
    QVERIFY(
        work.setFollowUp({seen(work, ids[2])}, now.toLocalTime().date().addDays(1), u"张三"_s, now)
            .ok());

    const auto shown = [&](const RequestFilter& filter) {
        QList<qint64> found;
        for (const ReceivedRequest& row : archive.requestRows(filter, nullptr, 100))
            found << row.id;
        std::sort(found.begin(), found.end());
        // A count that differs from the rows shows as a row of its own.
        if (archive.countRequests(filter) != found.size())
            found << -1;
        return found;
    };
    RequestFilter filter;
    filter.now = now;
    filter.overdue = true;
    QCOMPARE(shown(filter), (QList<qint64>{ids[0]}));
    QCOMPARE(archive.overdueCount(now), qint64(1));
    QCOMPARE(archive.overdueCount(now.addSecs(1)), qint64(2));
    filter = {};
    filter.now = now;
    filter.followUpDue = true;
    QCOMPARE(shown(filter), (QList<qint64>{ids[1]}));
    filter = {};
    filter.states = {RequestState::New, RequestState::Refused};
    QCOMPARE(shown(filter), (QList<qint64>{ids[0], ids[1], ids[3]}));
    filter.owner = u"张三"_s;
    QCOMPARE(shown(filter), (QList<qint64>{ids[0]}));
    // The counts per state leave the filter's own states aside.
    const std::vector<std::pair<RequestState, qint64>> counts = archive.stateCounts(filter);
    QCOMPARE(counts, (std::vector<std::pair<RequestState, qint64>>{{RequestState::New, 1},
                                                                   {RequestState::Contacted, 1}}));
    // The rows of the table carry their work.
    const ReceivedRequest row = archive.requestRows(filter, nullptr, 1).front();
    QCOMPARE(row.progress.owner, u"张三"_s);
    QCOMPARE(row.arrived, now.addSecs(-promisedSeconds));
    QCOMPARE(row.progress.sameCustomerCount, 3);
}

// The work's filters read page by page, newest first, however the archive reads them: a work many
// of the newest requests have (tested on the requests one by one), one that only the oldest have
// (the walk stops and lists them), a rare one (listed), and two together.
void TestRequestWork::workFiltersPageByPage() {
    RequestArchive archive;
    QCOMPARE(archive.open(path(u"pages.sqlite"_s)), QString());
    constexpr int requests = 600;
    std::vector<TestRequest> shapes;
    for (int i = 0; i < requests; ++i)
        shapes.push_back({.mobile = u"1390000%1"_s.arg(i, 4, 10, QChar(u'0')),
                          .mail = u"buyer%1@example.com"_s.arg(i),
                          .sent = monday.addSecs(60 * i),
                          .arrived = monday.addSecs(60 * i + 30)});
    const std::vector<qint64> ids = storeRequests(archive, shapes);
    QCOMPARE(int(ids.size()), requests);
    RequestWork work(archive);
    const auto give = [&](const std::function<bool(int)>& which) {
        std::vector<SeenRequest> chosen;
        QList<qint64> given;
        for (int i = 0; i < requests; ++i)
            if (which(i)) {
                chosen.push_back(seen(work, ids[std::size_t(i)]));
                given.prepend(ids[std::size_t(i)]); // newest first
            }
        return std::pair(chosen, given);
    };
    const auto [refused, oldest] = give([](int i) { return i < 200; });
    QVERIFY(work.setState(refused, RequestState::Refused, u"信息不全"_s, u"张三"_s, monday).ok());
    const auto [contacted, newer] = give([](int i) { return i >= 200 && i % 3 == 0; });
    QVERIFY(work.setState(contacted, RequestState::Contacted, {}, u"张三"_s, monday).ok());
    const auto [owned, few] =
        give([](int i) { return i == 7 || i == 300 || i == 402 || i == 598; });
    QVERIFY(work.setOwner(owned, u"李娜"_s, u"张三"_s, monday).ok());

    const auto paged = [&](const RequestFilter& filter) {
        QList<qint64> found;
        std::optional<ReceivedRequest> last;
        for (;;) {
            const std::vector<ReceivedRequest> page =
                archive.requestRows(filter, last ? &*last : nullptr, 5);
            for (const ReceivedRequest& row : page)
                found << row.id;
            if (page.size() < 5)
                return found;
            last = page.back();
        }
    };
    const auto newest = [&](const std::function<bool(qint64)>& kept) {
        QList<qint64> found;
        for (auto id = ids.rbegin(); id != ids.rend(); ++id)
            if (kept(*id))
                found << *id;
        return found;
    };
    RequestFilter filter;
    filter.states = {RequestState::Contacted};
    QCOMPARE(paged(filter), newer);
    filter.states = {RequestState::Refused};
    QCOMPARE(paged(filter), oldest);
    filter.states = {RequestState::New};
    QCOMPARE(paged(filter),
             newest([&](qint64 id) { return !newer.contains(id) && !oldest.contains(id); }));
    filter.states = {};
    filter.owner = u"李娜"_s;
    QCOMPARE(paged(filter), few);
    filter.states = {RequestState::Contacted};
    QCOMPARE(paged(filter),
             newest([&](qint64 id) { return newer.contains(id) && few.contains(id); }));
    QCOMPARE(archive.countRequests(filter), qint64(2));
}

// An archive of the third format, as the program before this one left it: every row kept, each
// request numbered in the order it arrived (arrival taken as its Date), state 新申请, its
// customer's keys filled; then it works as a new one.
void TestRequestWork::upgradeFromTheThirdFormat() {
    if (!inBerlinsZone())
        QSKIP("the local days need the zone CTest gives the test (Europe/Berlin)");
    const QString file = path(u"third-format.sqlite"_s);
    const QDateTime day(QDate(2026, 10, 24), QTime(10, 0), Qt::UTC);
    {
        RequestArchive archive;
        QCOMPARE(archive.open(file), QString());
        QVERIFY(
            !storeRequests(archive,
                           {{.company = u"乙"_s, .mobile = {}, .mail = {}, .sent = day.addDays(1)},
                            {.company = u"甲"_s, .sent = day},
                            {.company = u"丙"_s,
                             .mobile = u"+86 138-0013-8000"_s,
                             .mail = {},
                             .sent = day.addDays(1).addSecs(-60)},
                            {.company = u"丁"_s, .mobile = {}, .mail = {}}})
                 .empty());
        ArchiveMail other;
        other.request.origin.file = u"other.eml"_s;
        QCOMPARE(archive.store({other}).added, 1);
    }
    QVERIFY(executeOnArchive(file, SAMPLE_ARCHIVE_BACK_TO_THIRD_FORMAT "PRAGMA user_version = 3;"));

    RequestArchive archive;
    QCOMPARE(archive.open(file), QString());
    QCOMPARE(archive.mailCount(), qint64(5));
    RequestWork work(archive);
    const QString undated = work.progress(4)->reference;
    QMap<QString, QString> references;
    for (const ReceivedRequest& held : archive.requests()) {
        references.insert(held.texts.edt_Company, held.progress.reference);
        QCOMPARE(held.progress.state, RequestState::New);
        QCOMPARE(held.progress.version, 1);
        if (held.sent.isValid())
            QCOMPARE(held.arrived, held.sent);
        QVERIFY(work.history(held.id).empty());
    }
    QCOMPARE(references.size(), 4);
    QCOMPARE(references[u"甲"_s], u"SR-20261024-0001"_s);
    QCOMPARE(references[u"丙"_s], u"SR-20261025-0001"_s);
    QCOMPARE(references[u"乙"_s], u"SR-20261025-0002"_s);
    QVERIFY(referenceParts(undated));
    QCOMPARE(archive.countRequests({u"SR-20261025-0002"_s, {}, {}, {}, {}}), qint64(1));
    QCOMPARE(archive.countRequests({u"乙"_s, {}, {}, {}, {}}), qint64(1));
    // 甲 and 丙 share a mobile number, written otherwise.
    QCOMPARE(work.sameCustomer(2).size(), std::size_t(1));
    QCOMPARE(work.sameCustomer(2).front().reference, u"SR-20261025-0001"_s);
    // A new request takes the next number of its day.
    const std::vector<qint64> next = storeRequests(archive, {{.arrived = day.addSecs(3600)}}, 50);
    QCOMPARE(work.progress(next.at(0))->reference, u"SR-20261024-0002"_s);
    QVERIFY(work.setState({seen(work, 1)}, RequestState::Contacted, {}, u"张三"_s, monday).ok());
}

// An archive of the fourth format, as handed out: every row kept, its work and its search as
// they were; then a batch stored feeds the index once, not a second time through the trigger.
void TestRequestWork::upgradeFromTheFourthFormat() {
    const QString file = path(u"fourth-format.sqlite"_s);
    const QDateTime day(QDate(2026, 10, 24), QTime(10, 0), Qt::UTC);
    {
        RequestArchive archive;
        QCOMPARE(archive.open(file), QString());
        QCOMPARE(storeRequests(archive, {{.company = u"甲"_s, .sent = day},
                                         {.company = u"乙"_s, .sent = day.addSecs(60)}})
                     .size(),
                 std::size_t(2));
        RequestWork work(archive);
        QVERIFY(work.setOwner({seen(work, 1)}, u"张三"_s, u"张三"_s, monday).ok());
    }
    QVERIFY(executeOnArchive(file, SAMPLE_ARCHIVE_BACK_TO_FOURTH_FORMAT));

    RequestArchive archive;
    QCOMPARE(archive.open(file), QString());
    RequestWork work(archive);
    QCOMPARE(archive.mailCount(), qint64(2));
    QCOMPARE(work.progress(1)->owner, u"张三"_s);
    QCOMPARE(work.history(1).size(), std::size_t(1));
    const QString held = work.progress(2)->reference;
    QCOMPARE(archive.countRequests({held, {}, {}, {}, {}}), qint64(1));
    QCOMPARE(archive.countRequests({u"乙"_s, {}, {}, {}, {}}), qint64(1));
    const std::vector<qint64> next =
        storeRequests(archive, {{.company = u"丙公司"_s, .sent = day.addSecs(120)}}, 50);
    QCOMPARE(next.size(), std::size_t(1));
    QCOMPARE(archive.countRequests({u"丙公司"_s, {}, {}, {}, {}}), qint64(1));
    QCOMPARE(archive.countRequests({work.progress(next.at(0))->reference, {}, {}, {}, {}}),
             qint64(1));
}

// The program killed (SIGKILL, TerminateProcess) right after a change returned: the change is in
// the archive.
void TestRequestWork::changeSurvivesAKill() {
    const QString file = path(u"killed.sqlite"_s);
    {
        RequestArchive archive;
        QCOMPARE(archive.open(file), QString());
        QCOMPARE(storeRequests(archive, {{}}).size(), std::size_t(1));
    }
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(oneChange), file});
    QVERIFY(child.waitForStarted());
    QVERIFY(child.waitForReadyRead(60'000));
    QCOMPARE(child.readLine().trimmed(), QByteArray("changed"));
    child.kill();
    QVERIFY(child.waitForFinished());

    RequestArchive archive;
    QCOMPARE(archive.open(file), QString());
    RequestWork work(archive);
    QCOMPARE(work.progress(1)->owner, u"李四"_s);
    QCOMPARE(work.progress(1)->lastNote, u"电话联系，客户要 0402 封装"_s);
    QCOMPARE(kinds(work.history(1)), (std::vector<Kind>{Kind::Owner, Kind::Note}));
}

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], oneChange) == 0)
        return makeOneChangeAndWait(QString::fromLocal8Bit(argv[2]));
    TestRequestWork test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_requestwork.moc"
