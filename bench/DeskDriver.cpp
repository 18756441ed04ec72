// The desk's requests page, measured in the process (scripts/bench):
//   bench-desk fill <archive> <requests>    an archive of that many requests, a month apart
//                                           in provinces and models, each with its raw mail
//   bench-desk search <archive> <text>      prints the milliseconds from the filter taking
//                                           effect to the filtered view painted, the count, and
//                                           the milliseconds until the count is shown
//   bench-desk responsive <archive> <ini>   reads the mailbox of <ini> with “收取新申请” while
//                                           posting an event every 10 ms; prints the largest and
//                                           the 99th-percentile delay of those events (ms) and
//                                           the mails fetched

#include "desk/RequestTableModel.h"
#include "desk/RequestsPage.h"
#include "maker/archive/RequestArchive.h"
#include "ui/MessageBoxes.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <cstdio>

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
        t.edt_Phone = u"013800000000"_s;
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

int search(const QString& archivePath, const QString& text) {
    SilentBoxes boxes;
    RequestsPage page({&boxes, archivePath, {}});
    if (!showPage(page))
        return 1;
    auto* table = page.findChild<QTableView*>(u"requests"_s);
    auto* box = page.findChild<QLineEdit*>(u"search"_s);
    QElapsedTimer clock;
    qint64 shown = -1;
    qint64 counted = -1;
    // All but the last character typed before: the row measures the one keystroke after them.
    if (text.size() > 1) {
        box->setText(text.chopped(1));
        while (page.model()->filter().search != box->text() ||
               page.model()->matching() == RequestTableModel::unknownCount)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    // From the moment the filter takes effect (the typing pause is the page's choice, not work)
    // to the view painted with the filtered rows; the count may follow.
    QObject::connect(page.model(), &QAbstractItemModel::modelAboutToBeReset, [&] {
        clock.start();
        counted = -1;
    });
    QObject::connect(page.model(), &QAbstractItemModel::modelReset, [&] {
        table->viewport()->repaint();
        shown = clock.nsecsElapsed();
    });
    QObject::connect(page.model(), &RequestTableModel::matchingChanged,
                     [&] { counted = clock.nsecsElapsed(); });
    QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, text.right(1));
    QCoreApplication::sendEvent(box, &key);
    while (shown < 0 || counted < 0)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    std::printf("%.3f %lld %.3f\n", double(shown) / 1e6, page.model()->matching(),
                double(counted) / 1e6);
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
    if (arguments.size() == 4 && arguments.at(1) == u"responsive"_s)
        return responsive(arguments.at(2), arguments.at(3));
    QTextStream(stderr) << "usage: bench-desk fill|search|responsive …\n";
    return 2;
}
