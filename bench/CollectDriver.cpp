// The collect tool's work on one mail, without the process around it: reads the mail file, then
// hands it to a new RequestCollector the given number of times and prints the median time of one
// reading in milliseconds, then "read" or "unread" (a problem was reported, e.g. a body given up).
//
//   bench-collect <mail file> <times>

#include "tools/collect/RequestCollector.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>

#include <algorithm>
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

    std::vector<double> milliseconds;
    bool read = false;
    for (int i = 0; i < times; ++i) {
        RequestCollector collector;
        QElapsedTimer timer;
        timer.start();
        collector.addMessage(mail, file.fileName());
        milliseconds.push_back(double(timer.nsecsElapsed()) / 1e6);
        read = collector.problems().isEmpty() && collector.requestCount() == 1;
    }
    std::sort(milliseconds.begin(), milliseconds.end());
    QTextStream(stdout) << milliseconds[milliseconds.size() / 2] << ' '
                        << (read ? u"read"_s : u"unread"_s) << '\n';
    return 0;
}
