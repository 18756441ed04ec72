// The desk's requests page, measured in the process (scripts/bench):
//   bench-desk fill <archive> <requests>    an archive of that many requests, a month apart
//                                           in provinces and models, each with its raw mail
//   bench-desk search <archive> <text>      prints the milliseconds from the key event of the
//                                           text's last character to the filtered view painted,
//                                           the count, and the milliseconds until the count is
//                                           shown
//   bench-desk work <archive>               gives 30 % of the requests a history as the desk
//                                           writes it: states, owners, follow-up dates, notes
//   bench-desk filter <archive> state|owner|overdue
//                                           prints what search prints, for the filter set on
//                                           the page instead of a keystroke
//   bench-desk third <archive>              turns the archive back to version 3
//   bench-desk upgrade <archive>            opens a version-3 archive; prints the milliseconds
//                                           of the upgrade to the current version
//   bench-desk state-key <archive>          sets 50 requests 新申请 → 已联系 with Ctrl+2 on the
//                                           selected row; prints the median and the largest
//                                           milliseconds from the key event to the row repainted
//   bench-desk page-sql                     prints the query of the table's first page, its
//                                           condition left as %s, for the anchors
//   bench-desk responsive <archive> <ini>   reads the mailbox of <ini> with “收取新申请” while
//                                           posting an event every 10 ms; prints the largest and
//                                           the 99th-percentile delay of those events (ms) and
//                                           the mails fetched

#include "desk/RequestTableModel.h"
#include "desk/RequestsPage.h"
#include "maker/archive/ArchiveColumns.h"
#include "maker/archive/RequestArchive.h"
#include "maker/archive/RequestWork.h"
#include "tests/support/ArchiveSql.h"
#include "ui/MessageBoxes.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

class SilentBoxes final : public MessageBoxes {
public:
    void information(const QString&) override {}
    void error(const QString& text) override { QTextStream(stderr) << text << '\n'; }
    bool question(const QString&) override { return false; }
};

int fill(const QString& path, int count) {
    RequestArchive archive;
    if (const QString problem = archive.open(path); !problem.isEmpty()) {
        QTextStream(stderr) << problem << '\n';
        return 1;
    }
    const QStringList provinces{u"河北省"_s, u"广东省"_s, u"浙江省"_s, u"四川省"_s, u"江苏省"_s};
    const QStringList models{u"NV-100"_s, u"NV-200"_s, u"NV-300"_s, u"QX-10"_s};
    const QDateTime first(QDate(2016, 1, 1), QTime(8, 0), Qt::UTC);
    std::vector<ArchiveMail> batch;
    for (int n = 0; n < count; ++n) {
        ArchiveMail mail;
        ReceivedRequest& reading = mail.request;
        reading.kind = ReceivedRequest::Kind::Request;
        reading.messageId = u"<%1@bench.example>"_s.arg(n);
        reading.sent = first.addSecs(qint64(n) * 3000);
        reading.replyAddress = u"buyer%1@example.com"_s.arg(n);
        RequestTexts& t = reading.texts;
        t.cbb_Model = models.at(n % models.size());
        t.edt_ModelNode = u"加急"_s;
        t.edt_Count = QString::number(1 + n % 9);
        t.cbb_Purpose = u"量产"_s;
        t.edt_PrjectName = u"智能电表研发 %1"_s.arg(n);
        t.mmo_Brief = u"为国网改造项目开发新一代智能电表，\r\n需要评估贵司的样品。"_s;
        t.edt_Dur = u"6个月"_s;
        t.edt_Dosage = u"20000"_s;
        t.edt_Company = u"星河电子 %1"_s.arg(n);
        t.edt_MainBusiness = u"电能计量设备"_s;
        t.cbb_Person = u"民营企业"_s;
        t.cbb_Region1 = provinces.at(n % provinces.size());
        t.cbb_Region2 = u"唐山市"_s;
        t.edt__Region3 = u"路南区"_s;
        t.edt_CompanyAddress = u"建设路%1号"_s.arg(n % 500);
        t.edt_CompanyPhone = u"0315-5550100"_s;
        t.edt_CompanyEMail = u"info@xinghe.example"_s;
        t.edt_CompanyWeb = u"http://www.xinghe.example"_s;
        t.edt_Proposer = u"王小明"_s;
        t.cbb_Duty = u"经理"_s;
        // Two requests of each customer: the desk counts the other one beside each.
        t.edt_Phone = u"0138%1"_s.arg(n % (count / 2 + 1), 8, 10, QChar(u'0'));
        t.edt_EMail = reading.replyAddress;
        t.edt_Address = u"研发部"_s;
        t.mmo_OtherInfo = u"请尽快寄出"_s;
        reading.origin = {
            u"samples@example.com@localhost:993"_s, u"INBOX"_s, 1, quint32(n + 1), {}};
        // About the size of a request mail: its body in base64 and its headers.
        mail.raw = QByteArray("Message-ID: ") + reading.messageId.toLatin1() + "\r\n\r\n" +
                   QByteArray(1800, 'A');
        mail.size = mail.raw.size();
        batch.push_back(std::move(mail));
        if (batch.size() == 5000 || n + 1 == count) {
            const RequestArchive::StoreResult stored = archive.store(batch);
            if (!stored.problem.isEmpty()) {
                QTextStream(stderr) << stored.problem << '\n';
                return 1;
            }
            batch.clear();
        }
    }
    return 0;
}

// The page as the desk shows it on a 1366 × 768 screen, painted once.
bool showPage(RequestsPage& page) {
    page.resize(1366, 740);
    page.show();
    return QTest::qWaitForWindowExposed(&page);
}

// The state given to the filtered requests by `work`, the owner and what `filter` looks for.
constexpr RequestState benchState = RequestState::Shipped;
const QString benchOwner = u"李娜"_s;
const QStringList benchOwners{u"张伟"_s, benchOwner, u"王芳"_s};

// Runs `act`, which changes the page's filter, and prints the milliseconds from the filter taking
// effect to the view painted with the filtered rows, the count, and the milliseconds until the
// count is shown (it may follow).
void measureFilter(RequestsPage& page, bool startsOnReset, const std::function<void()>& act) {
    auto* table = page.findChild<QTableView*>(u"requests"_s);
    QElapsedTimer clock;
    qint64 shown = -1;
    qint64 counted = -1;
    QObject::connect(page.model(), &QAbstractItemModel::modelAboutToBeReset, [&] {
        if (startsOnReset)
            clock.start();
        counted = -1;
    });
    QObject::connect(page.model(), &QAbstractItemModel::modelReset, [&] {
        table->viewport()->repaint();
        shown = clock.nsecsElapsed();
    });
    QObject::connect(page.model(), &RequestTableModel::matchingChanged,
                     [&] { counted = clock.nsecsElapsed(); });
    if (!startsOnReset)
        clock.start();
    act();
    while (shown < 0 || counted < 0)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    std::printf("%.3f %lld %.3f\n", double(shown) / 1e6, page.model()->matching(),
                double(counted) / 1e6);
}

int search(const QString& archivePath, const QString& text) {
    SilentBoxes boxes;
    RequestsPage page({&boxes, archivePath, {}});
    if (!showPage(page))
        return 1;
    auto* box = page.findChild<QLineEdit*>(u"search"_s);
    // All but the last character typed before: the row measures the one keystroke after them.
    if (text.size() > 1) {
        bool counted = false;
        QObject::connect(page.model(), &RequestTableModel::stateCountsChanged,
                         [&] { counted = true; });
        box->setText(text.chopped(1));
        while (page.model()->isSeeking() || !counted ||
               page.model()->matching() == RequestTableModel::unknownCount)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    // From the key event: whatever the page waits for before the rows are painted counts.
    measureFilter(page, false, [&] {
        QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, text.right(1));
        QCoreApplication::sendEvent(box, &key);
    });
    return 0;
}

int filter(const QString& archivePath, const QString& part) {
    SilentBoxes boxes;
    RequestsPage page({&boxes, archivePath, {}});
    if (!showPage(page))
        return 1;
    while (page.model()->matching() == RequestTableModel::unknownCount)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    RequestFilter narrowed = page.model()->filter();
    if (part == u"state"_s)
        narrowed.states = {benchState};
    else if (part == u"owner"_s)
        narrowed.owner = benchOwner;
    else if (part == u"overdue"_s)
        narrowed.overdue = true;
    else
        return 2;
    measureFilter(page, false, [&] { page.model()->setFilter(narrowed); });
    return 0;
}

// Three requests of every ten worked on, in runs of 120 given one change at once (as the desk's
// choice of several rows does), each with a note of its own; the other 70 % stay 新申请.
int work(const QString& path) {
    RequestArchive archive;
    if (const QString problem = archive.open(path); !problem.isEmpty()) {
        QTextStream(stderr) << problem << '\n';
        return 1;
    }
    RequestWork desk(archive);
    const QStringList outcomes = desk.choices(ChoiceList::Outcomes);
    const QStringList reasons = desk.choices(ChoiceList::RefusalReasons);
    const QDateTime at(QDate(2026, 12, 1), QTime(9, 0), Qt::UTC);
    std::vector<qint64> chosen;
    for (qint64 id = 1;; ++id) {
        const std::optional<RequestProgress> stored = desk.progress(id);
        if (!stored)
            break;
        if (id % 10 < 3)
            chosen.push_back(id);
    }
    const std::array<RequestState, 4> states{RequestState::Contacted, benchState,
                                             RequestState::Done, RequestState::Refused};
    constexpr std::size_t run = 120;
    for (std::size_t first = 0; first < chosen.size(); first += run) {
        const std::size_t index = first / run;
        ProgressChange change;
        change.state = states.at(index % states.size());
        if (*change.state == RequestState::Done)
            change.reason = outcomes.value(0);
        if (*change.state == RequestState::Refused)
            change.reason = reasons.value(0);
        if (*change.state == benchState)
            change.shipment = Shipment{u"顺丰"_s, u"SF%1"_s.arg(index), at.date(), u"2 片"_s};
        change.owner = benchOwners.at(int(index % std::size_t(benchOwners.size())));
        change.followUp = at.date().addDays(qint64(index % 60));
        std::vector<SeenRequest> seen;
        for (std::size_t n = first; n < std::min(first + run, chosen.size()); ++n)
            seen.push_back({chosen[n], desk.progress(chosen[n])->version});
        const ChangeResult result = desk.change(seen, change, u"bench"_s, at);
        if (!result.ok()) {
            QTextStream(stderr) << result.problem << '\n';
            return 1;
        }
        for (const SeenRequest& request : seen) {
            if (const QString problem = desk.addNote(request.id, u"已电话沟通，客户要求尽快寄样"_s,
                                                     u"bench"_s, at.addSecs(60));
                !problem.isEmpty()) {
                QTextStream(stderr) << problem << '\n';
                return 1;
            }
        }
    }
    return 0;
}

// The archive as version 3 left it, by the tests' own SQL, packed so that the upgrade finds no
// free pages a real version-3 archive would not have.
int third(const QString& path) {
    return executeOnArchive(path, SAMPLE_ARCHIVE_BACK_TO_THIRD_FORMAT
                            "PRAGMA user_version = 3; VACUUM; PRAGMA wal_checkpoint(TRUNCATE);")
               ? 0
               : 1;
}

int upgrade(const QString& path) {
    QElapsedTimer clock;
    clock.start();
    RequestArchive archive;
    if (const QString problem = archive.open(path); !problem.isEmpty()) {
        QTextStream(stderr) << problem << '\n';
        return 1;
    }
    std::printf("%.3f\n", double(clock.nsecsElapsed()) / 1e6);
    return 0;
}

// A state changed from the table's key to the row repainted, as the maker does it: a row
// selected, Ctrl+2 (已联系, which asks nothing), the change written to the archive as the desk
// writes it, and the row painted with its new state. Fifty requests still 新申请, one after the
// other, from the newest.
int stateKey(const QString& archivePath) {
    SilentBoxes boxes;
    RequestsPage page({&boxes, archivePath, {}});
    if (!showPage(page))
        return 1;
    page.activateWindow();
    if (!QTest::qWaitForWindowActive(&page))
        return 1;
    while (page.model()->matching() == RequestTableModel::unknownCount)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QTableView* table = page.table();
    table->setFocus();
    RequestTableModel* model = page.model();
    std::vector<double> times;
    for (int row = 0; row < model->rowCount() && times.size() < 50; ++row) {
        const qint64 id = model->request(row).id;
        if (model->request(row).progress.state != RequestState::New)
            continue;
        table->selectionModel()->select(model->index(row, 0), QItemSelectionModel::ClearAndSelect |
                                                                  QItemSelectionModel::Rows);
        table->selectionModel()->setCurrentIndex(model->index(row, 0),
                                                 QItemSelectionModel::NoUpdate);
        QCoreApplication::processEvents();
        QElapsedTimer clock;
        clock.start();
        QTest::keyClick(table, Qt::Key_2, Qt::ControlModifier);
        // What the event loop paints next, painted now: the row with its new state.
        table->viewport()->repaint();
        times.push_back(double(clock.nsecsElapsed()) / 1e6);
        // Written, and read back through a connection of its own.
        RequestArchive check;
        if (!check.open(archivePath).isEmpty() ||
            RequestWork(check).progress(id).value_or(RequestProgress{}).state !=
                RequestState::Contacted) {
            QTextStream(stderr) << "bench-desk state-key: request " << id << " not changed\n";
            return 1;
        }
        // Other work of the page (the counts in their thread) is over before the next key.
        QTest::qWait(60);
    }
    if (times.empty())
        return 1;
    std::sort(times.begin(), times.end());
    std::printf("%.3f %.3f %zu\n", times[times.size() / 2], times.back(), times.size());
    return 0;
}

// The table's first page as the archive reads it, for the shell and for the bare table.
int pageSql() {
    std::printf("SELECT %s, %s FROM mail LEFT JOIN request_work w ON w.request_id = mail.id "
                "WHERE %%s ORDER BY sent DESC, id DESC LIMIT %d\n",
                requestColumns().constData(), progressColumns().constData(),
                RequestTableModel::pageRows);
    return 0;
}

class Stamp final : public QEvent {
public:
    static QEvent::Type type() {
        static const int registered = QEvent::registerEventType();
        return QEvent::Type(registered);
    }
    explicit Stamp(qint64 posted) : QEvent(type()), posted(posted) {}
    qint64 posted;
};

class DelayMeter final : public QObject {
public:
    QElapsedTimer clock;
    std::vector<double> delays;

protected:
    bool event(QEvent* event) override {
        if (event->type() != Stamp::type())
            return QObject::event(event);
        delays.push_back(double(clock.nsecsElapsed() - static_cast<Stamp*>(event)->posted) / 1e6);
        return true;
    }
};

int responsive(const QString& archivePath, const QString& ini) {
    SilentBoxes boxes;
    RequestsPage page({&boxes, archivePath, ini});
    if (!showPage(page))
        return 1;
    auto* fetch = page.findChild<QPushButton*>(u"fetch"_s);
    auto* progress = page.findChild<QProgressBar*>(u"fetchProgress"_s);
    DelayMeter meter;
    meter.clock.start();
    // As input would: posted from outside the work, every 10 ms, answered by the GUI thread.
    QTimer poster;
    poster.setInterval(10);
    QObject::connect(&poster, &QTimer::timeout, [&] {
        QCoreApplication::postEvent(&meter, new Stamp(meter.clock.nsecsElapsed()));
    });
    poster.start();
    fetch->click();
    while (!fetch->isEnabled() || progress->isVisible() ||
           page.model()->matching() == RequestTableModel::unknownCount)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    poster.stop();
    QCoreApplication::processEvents();
    std::vector<double>& d = meter.delays;
    std::sort(d.begin(), d.end());
    const double largest = d.empty() ? 0 : d.back();
    const double p99 = d.empty() ? 0 : d[std::size_t(double(d.size() - 1) * 0.99)];
    std::printf("%.3f %.3f %lld %.0f\n", largest, p99, page.model()->matching(),
                double(meter.clock.elapsed()));
    return 0;
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() == 4 && arguments.at(1) == u"fill"_s)
        return fill(arguments.at(2), arguments.at(3).toInt());
    if (arguments.size() == 4 && arguments.at(1) == u"search"_s)
        return search(arguments.at(2), arguments.at(3));
    if (arguments.size() == 4 && arguments.at(1) == u"filter"_s)
        return filter(arguments.at(2), arguments.at(3));
    if (arguments.size() == 3 && arguments.at(1) == u"work"_s)
        return work(arguments.at(2));
    if (arguments.size() == 3 && arguments.at(1) == u"third"_s)
        return third(arguments.at(2));
    if (arguments.size() == 3 && arguments.at(1) == u"upgrade"_s)
        return upgrade(arguments.at(2));
    if (arguments.size() == 3 && arguments.at(1) == u"state-key"_s)
        return stateKey(arguments.at(2));
    if (arguments.size() == 2 && arguments.at(1) == u"page-sql"_s)
        return pageSql();
    if (arguments.size() == 4 && arguments.at(1) == u"responsive"_s)
        return responsive(arguments.at(2), arguments.at(3));
    QTextStream(stderr)
        << "usage: bench-desk fill|work|search|filter|third|upgrade|state-key|page-sql|"
           "responsive …\n";
    return 2;
}
