// WorkerRun: what the work posts arrives on the run's thread in its order, then `finished`; a
// stop reaches work that waits where it cannot look at the flag through its stop hook, at a
// request and when the run goes; the hook of a work that ended is not called again.

#include "maker/run/WorkerRun.h"

#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <condition_variable>
#include <memory>
#include <mutex>

// What a work waits on that stopRequested() cannot wake: a connection's read, say.
struct Gate {
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;
    void release() {
        const std::lock_guard lock(mutex);
        open = true;
        opened.notify_all();
    }
    void wait() {
        std::unique_lock lock(mutex);
        opened.wait(lock, [this] { return open; });
    }
};

class TestWorkerRun : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void postsArriveInOrderOnTheRunsThreadThenTheEnd();
    void stopHookWakesTheWork_data();
    void stopHookWakesTheWork();
    void stopHookBelongsToItsWork();
};

void TestWorkerRun::postsArriveInOrderOnTheRunsThreadThenTheEnd() {
    WorkerRun run;
    QList<int> arrived;
    QList<qint64> progressed;
    connect(&run, &WorkerRun::progressed, this, [&](qint64 done, qint64) { progressed << done; });
    QSignalSpy finished(&run, &WorkerRun::finished);
    QThread* const windowThread = QThread::currentThread();
    bool everyPostOnTheWindowThread = true;
    QVERIFY(run.start([&] {
        for (int i = 0; i < 100; ++i) {
            run.post([&, i] {
                everyPostOnTheWindowThread =
                    everyPostOnTheWindowThread && QThread::currentThread() == windowThread;
                arrived << i;
            });
            run.progress(i, 100, {});
        }
    }));
    QVERIFY(!run.start([] {}));
    QVERIFY(finished.wait());
    QCOMPARE(arrived.size(), 100);
    for (int i = 0; i < 100; ++i) {
        QCOMPARE(arrived.at(i), i);
        QCOMPARE(progressed.at(i), qint64(i));
    }
    QVERIFY(everyPostOnTheWindowThread);
    QVERIFY(!run.isRunning());
    QCOMPARE(finished.size(), 1);
}

void TestWorkerRun::stopHookWakesTheWork_data() {
    QTest::addColumn<bool>("byDestructor");
    QTest::newRow("requestStop") << false;
    QTest::newRow("the run goes") << true;
}

void TestWorkerRun::stopHookWakesTheWork() {
    QFETCH(bool, byDestructor);
    auto gate = std::make_shared<Gate>();
    auto run = std::make_unique<WorkerRun>();
    WorkerRun* const running = run.get(); // still there while its destructor waits
    std::atomic<bool> sawTheFlag = false;
    std::atomic<bool> started = false;
    QVERIFY(run->start(
        [&, gate] {
            started = true;
            gate->wait();
            sawTheFlag = running->stopRequested();
        },
        [gate] { gate->release(); }));
    QTRY_VERIFY(started.load());
    if (byDestructor) {
        run.reset(); // waits for the work, which only the hook lets go
    } else {
        QSignalSpy finished(run.get(), &WorkerRun::finished);
        run->requestStop();
        QVERIFY(finished.wait());
    }
    QVERIFY(sawTheFlag.load());
}

void TestWorkerRun::stopHookBelongsToItsWork() {
    WorkerRun run;
    int calls = 0;
    QSignalSpy finished(&run, &WorkerRun::finished);
    QVERIFY(run.start([] {}, [&] { ++calls; }));
    QVERIFY(finished.wait());
    run.requestStop();
    QCOMPARE(calls, 0);
    // The next work starts unstopped, with no hook unless it brings one.
    bool stoppedAtStart = true;
    QVERIFY(run.start([&] { stoppedAtStart = run.stopRequested(); }));
    QVERIFY(finished.wait());
    QVERIFY(!stoppedAtStart);
    QCOMPARE(calls, 0);
}

QTEST_GUILESS_MAIN(TestWorkerRun)
#include "tst_workerrun.moc"
