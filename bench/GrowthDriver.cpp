// The program's side of the growth measurement: opens the request window on the config.xml of a
// program folder, then switches the province to each one in turn and opens the city list after
// each switch, the way a user's pick from the list does it.
//
//   bench-growth <program folder>
//
// Prints one line of JSON, each time as [wall milliseconds, CPU milliseconds]: "load" (creating
// the window and filling its lists); per switch "switch" (until the change is handled: the pick
// has returned, the cities are in) and "repainted" (until the window has no event left to
// handle, repainting included); "open" per opening of the city list, until no event is left.

#include "form/Fonts.h"
#include "form/MainFrm.h"
#include "form/TrySetStyle.h"
#include "settings/Clock.h"
#include "ui/MessageBoxes.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <memory>
#include <time.h>

using namespace Qt::StringLiterals;

namespace {

class PrintedMessageBoxes final : public MessageBoxes {
public:
    void information(const QString& text) override { print(text); }
    void error(const QString& text) override { print(text); }
    bool question(const QString& text) override {
        print(text);
        return false;
    }
    int shown = 0;

private:
    void print(const QString& text) {
        ++shown;
        std::fprintf(stderr, "%s\n", qPrintable(text));
    }
};

// Handles events until none is left: posted events, timers due, repaints. (Qt's event loop on
// glib signals aboutToBlock at every turn, so that signal cannot say the loop is idle.)
void settle() {
    while (QAbstractEventDispatcher::instance()->processEvents(QEventLoop::AllEvents)) {
    }
}

// Wall time and the CPU time of this thread, in milliseconds, since start().
class Stopwatch {
public:
    void start() {
        m_wall.start();
        m_cpu = cpuNanoseconds();
    }
    QJsonArray elapsed() const {
        return {double(m_wall.nsecsElapsed()) / 1e6, double(cpuNanoseconds() - m_cpu) / 1e6};
    }

private:
    static qint64 cpuNanoseconds() {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
    }

    QElapsedTimer m_wall;
    qint64 m_cpu = 0;
};

// The offscreen platform warns at every popup that it can neither raise nor grab: no news here.
void onlyCriticalMessages(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "%s\n", qPrintable(text));
}

} // namespace

int main(int argc, char* argv[]) {
    qInstallMessageHandler(onlyCriticalMessages);
    QApplication application(argc, argv);
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() != 2) {
        std::fprintf(stderr, "usage: bench-growth <program folder>\n");
        return 2;
    }
    PrintedMessageBoxes boxes;
    // The program's own look, which the popup's drawing depends on.
    QApplication::setFont(formFont());
    TrySetStyle(application, QStringLiteral("Metropolis UI Blue"), boxes);
    SystemClock clock;
    MailSettings mail;
    mail.recipientAddress = QStringLiteral("samples@example.com");

    Stopwatch timer;
    timer.start();
    auto form =
        std::make_unique<TForm_Main>(FormEnvironment{arguments.at(1), &boxes, &clock, mail});
    const QJsonArray load = timer.elapsed();
    if (boxes.shown > 0)
        return 1;
    form->show();
    settle();

    QJsonArray switches;
    QJsonArray repainted;
    QJsonArray openings;
    const int provinces = form->cbb_Region1->count();
    for (int step = 1; step <= provinces; ++step) {
        timer.start();
        form->cbb_Region1->setCurrentIndex(step % provinces);
        switches.append(timer.elapsed());
        settle();
        repainted.append(timer.elapsed());

        timer.start();
        form->cbb_Region2->showPopup();
        settle();
        openings.append(timer.elapsed());
        form->cbb_Region2->hidePopup();
        settle();
    }

    const QJsonObject report{{u"load"_s, load},
                             {u"switch"_s, switches},
                             {u"repainted"_s, repainted},
                             {u"open"_s, openings}};
    std::printf("%s\n", QJsonDocument(report).toJson(QJsonDocument::Compact).constData());
    return 0;
}
