// The program's side of the growth measurement: opens the request window on the config.xml of a
// program folder, then switches the province to each one in turn and opens the city list after
// each switch, the way a user's pick from the list does it.
//
//   bench-growth <program folder>
//
// Prints one line: load milliseconds (creating the window and filling its lists), then
// "switch" and the milliseconds of each switch, then "open" and those of each opening. A switch
// or an opening lasts until the window has nothing left to do, repainting included.

#include "form/Fonts.h"
#include "form/MainFrm.h"
#include "form/MessageBoxes.h"
#include "form/StyleManager.h"
#include "settings/Clock.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>

#include <cstdio>
#include <memory>

namespace {

class PrintedMessageBoxes final : public MessageBoxes {
public:
    void information(const QString& text) override { print(text); }
    void error(const QString& text) override { print(text); }
    int shown = 0;

private:
    void print(const QString& text) {
        ++shown;
        std::fprintf(stderr, "%s\n", qPrintable(text));
    }
};

// Runs the event loop until it would wait for something new.
void settle() {
    QEventLoop loop;
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
                     &loop, &QEventLoop::quit);
    loop.exec();
}

double milliseconds(const QElapsedTimer& clock) {
    return double(clock.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char* argv[]) {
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

    QElapsedTimer timer;
    timer.start();
    auto form =
        std::make_unique<TForm_Main>(FormEnvironment{arguments.at(1), &boxes, &clock, mail});
    const double load = milliseconds(timer);
    if (boxes.shown > 0)
        return 1;
    form->show();
    settle();

    QList<double> switches;
    QList<double> openings;
    const int provinces = form->cbb_Region1->count();
    for (int step = 1; step <= provinces; ++step) {
        timer.start();
        form->cbb_Region1->setCurrentIndex(step % provinces);
        settle();
        switches << milliseconds(timer);

        timer.start();
        form->cbb_Region2->showPopup();
        settle();
        openings << milliseconds(timer);
        form->cbb_Region2->hidePopup();
        settle();
    }

    std::printf("%.3f switch", load);
    for (const double ms : switches)
        std::printf(" %.3f", ms);
    std::printf(" open");
    for (const double ms : openings)
        std::printf(" %.3f", ms);
    std::printf("\n");
    return 0;
}
