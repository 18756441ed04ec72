// Loaded into a Qt Widgets program with LD_PRELOAD by scripts/bench: notes the moment the first
// window has been painted completely, then ends the process at once, so that the same
// measurement holds for the program and for the anchor window without touching either.
//
//   BENCH_PAINT_REPORT=<file>  receives "<CLOCK_MONOTONIC nanoseconds>\n" at that moment
//   BENCH_GRAB=<file.png>      also saves what the window shows
//   BENCH_COMPARE=<file.png>   also appends the number of pixels that differ from that picture

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <time.h>
#include <unistd.h>

namespace {

qint64 monotonicNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

qint64 differingPixels(const QImage& shown, const QImage& reference) {
    if (shown.size() != reference.size())
        return qint64(shown.width()) * shown.height();
    const QImage a = shown.convertToFormat(QImage::Format_RGB32);
    const QImage b = reference.convertToFormat(QImage::Format_RGB32);
    qint64 count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            count += a.pixel(x, y) != b.pixel(x, y);
    return count;
}

class FirstPaintWatch final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint || !watched->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        if (!widget->isWindow())
            return false;
        // Every control of the window is painted in this pass; when the event loop comes round
        // again, the pass has ended and the picture is complete.
        m_window = widget;
        QCoreApplication::instance()->removeEventFilter(this);
        connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
                &FirstPaintWatch::report, Qt::DirectConnection);
        return false;
    }

private:
    void report() {
        const qint64 painted = monotonicNanoseconds();
        QByteArray line = QByteArray::number(painted) + '\n';
        if (m_window && (qEnvironmentVariableIsSet("BENCH_GRAB") ||
                         qEnvironmentVariableIsSet("BENCH_COMPARE"))) {
            const QImage shown = m_window->grab().toImage();
            if (qEnvironmentVariableIsSet("BENCH_GRAB"))
                shown.save(qEnvironmentVariable("BENCH_GRAB"), "PNG");
            if (qEnvironmentVariableIsSet("BENCH_COMPARE")) {
                const QImage reference(qEnvironmentVariable("BENCH_COMPARE"));
                line += QByteArray::number(differingPixels(shown, reference)) + '\n';
            }
        }
        QFile out(qEnvironmentVariable("BENCH_PAINT_REPORT"));
        if (out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            out.write(line);
        out.close();
        _exit(0);
    }

    QPointer<QWidget> m_window;
};

void watchFirstPaint() {
    if (!qEnvironmentVariableIsSet("BENCH_PAINT_REPORT"))
        return;
    QCoreApplication* application = QCoreApplication::instance();
    application->installEventFilter(new FirstPaintWatch(application));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(watchFirstPaint)
