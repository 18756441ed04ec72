// The collect tool's work on one mail, without the process around it: reads the mail file, then
// hands it to a new RequestCollector the given number of times and prints the median time of one
// reading in milliseconds, wall clock and CPU (which a busy machine does not stretch), then
// "read" or "unread" (a problem was reported, e.g. a body given up).
//
//   bench-collect <mail file> <times>

#include "maker/collect/RequestCollector.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>

#include <algorithm>
#include <ctime>
#include <vector>

using namespace Qt::StringLiterals;

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const int times = arguments.size() == 3 ? arguments.at(2).toInt() : 0;
    QFile file(arguments.value(1));
    if (times < 1 || !file.open(QIODevice::ReadOnly)) {
        QTextStream(stderr) << "usage: bench-collect <mail file> <times>\n";
        return 2;
    }
    const QByteArray mail = file.readAll();

    std::vector<double> wall;
    std::vector<double> cpu;
    bool read = false;
    for (int i = 0; i < times; ++i) {
        RequestCollector collector;
        QElapsedTimer timer;
        const std::clock_t started = std::clock();
        timer.start();
        collector.addMessage(mail, file.fileName());
        wall.push_back(double(timer.nsecsElapsed()) / 1e6);
        cpu.push_back(double(std::clock() - started) * 1000 / CLOCKS_PER_SEC);
        read = collector.problems().isEmpty() && collector.requestCount() == 1;
    }
    const auto median = [](std::vector<double>& values) {
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    QTextStream(stdout) << median(wall) << ' ' << median(cpu) << ' '
                        << (read ? u"read"_s : u"unread"_s) << '\n';
    return 0;
}
