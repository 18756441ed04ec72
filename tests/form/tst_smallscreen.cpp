// The window on screens too small for it: the submit button stays on screen and the whole form
// can still be reached. The screens come from the offscreen platform's configuration (see
// tests/fixtures/screens/small.json).
#include "FormFixture.h"
#include "form/FramePlacement.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QWindow>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

QScreen* screenNamed(const QString& name) {
    for (QScreen* candidate : QGuiApplication::screens()) {
        if (candidate->name() == name)
            return candidate;
    }
    return nullptr;
}

} // namespace

class TestSmallScreen : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void placedInsideTheAvailableArea_data();
    void placedInsideTheAvailableArea();
    void submitButtonStaysOnScreen_data();
    void submitButtonStaysOnScreen();
    void failedCheckShowsItsField_data();
    void failedCheckShowsItsField();
    void frameStaysOnScreenUnderAWindowManager();
};

void TestSmallScreen::placedInsideTheAvailableArea_data() {
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QMargins>("frame");
    QTest::addColumn<QRect>("client");

    const QMargins titleBar(1, 20, 1, 1);
    QTest::newRow("1366 x 768 under a title bar")
        << QRect(0, 0, 1366, 768) << titleBar << QRect(226, 20, 913, 747);
    // 1080 / 1.5 = 720, less a taskbar of 40 / 1.5; the title bar scaled as well.
    QTest::newRow("1920 x 1080 at 150 %")
        << QRect(0, 0, 1280, 693) << QMargins(1, 13, 1, 1) << QRect(183, 13, 913, 679);
    QTest::newRow("room for all below a panel")
        << QRect(0, 32, 1920, 1048) << titleBar << QRect(503, 150, 913, 831);
    QTest::newRow("a second screen")
        << QRect(1920, 0, 1366, 768) << titleBar << QRect(2146, 20, 913, 747);
    QTest::newRow("no frame") << QRect(0, 0, 1366, 768) << QMargins() << QRect(226, 0, 913, 768);
    // Smaller than the window can become: the title bar stays within reach.
    QTest::newRow("400 x 300") << QRect(0, 0, 400, 300) << titleBar << QRect(1, 20, 480, 332);
}

// Where the window goes, without a window.
void TestSmallScreen::placedInsideTheAvailableArea() {
    QFETCH(QRect, available);
    QFETCH(QMargins, frame);
    QFETCH(QRect, client);
    QCOMPARE(placeInFrame(available, frame, QSize(913, 831), QSize(480, 332)), client);
}

void TestSmallScreen::submitButtonStaysOnScreen_data() {
    QTest::addColumn<QString>("screenName");
    QTest::newRow("1366 x 768") << u"Laptop"_s;
    // The offscreen screens have no taskbar: this one is 1080 pixels less a taskbar of 50.
    QTest::newRow("1920 x 1030 at 125 %") << u"Scaled"_s;
    QTest::newRow("800 x 600, narrower than the window") << u"Small"_s;
}

void TestSmallScreen::submitButtonStaysOnScreen() {
    QFETCH(QString, screenName);
    QScreen* screen = screenNamed(screenName);
    QVERIFY2(screen, "the offscreen platform runs without tests/fixtures/screens/small.json");
    const QRect available = screen->availableGeometry();
    QVERIFY(available.height() < 831);

    FormFixture fixture(sampleConfig());
    TForm_Main& form = fixture.createForm();
    form.move(available.topLeft());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.screen(), screen);

    // Fixed, frame and all on the screen, centred.
    QCOMPARE(form.minimumSize(), form.maximumSize());
    const QRect frame = form.frameGeometry();
    QVERIFY2(
        available.contains(frame),
        qPrintable(
            u"%1,%2 %3x%4"_s.arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height())));
    QVERIFY((frame.center() - available.center()).manhattanLength() <= 2);

    // The header and the bottom band keep their sizes; the scroll box gives up the difference.
    const int lost = 831 - form.height();
    const int width = form.width();
    QVERIFY(lost > 0);
    QCOMPARE(width, qMin(913, available.width() - (frame.width() - width)));
    QCOMPARE(form.Panel1->geometry(), QRect(0, 0, width, 130));
    QCOMPARE(form.ScrollBox1->geometry(), QRect(0, 130, width, 619 - lost));
    QCOMPARE(form.btn_SendEMail->geometry(), QRect(28, 766 - lost, 175, 41));
    QCOMPARE(form.Label21->geometry().topLeft(), QPoint(218, 755 - lost));
    QCOMPARE(form.Label27->geometry(), QRect(218, 786 - lost, 569, 25));
    for (const QWidget* footer :
         {static_cast<QWidget*>(form.btn_SendEMail), static_cast<QWidget*>(form.Label21),
          static_cast<QWidget*>(form.Label27)})
        QVERIFY2(form.rect().contains(footer->geometry()), qPrintable(footer->objectName()));

    // Every part of the groups can be scrolled into view.
    QScrollArea* box = form.ScrollBox1;
    const QWidget* content = box->widget();
    const QRect viewport = box->viewport()->rect();
    QVERIFY(viewport.contains(content->geometry().topLeft()));
    for (QScrollBar* bar : {box->verticalScrollBar(), box->horizontalScrollBar()})
        bar->setValue(bar->maximum());
    QVERIFY(viewport.contains(content->geometry().bottomRight()));
    QCOMPARE(box->verticalScrollBar()->singleStep(), 8);

    // A click where the button is shown reaches it and runs the checks.
    fixture.clock.current = fixture.clock.current.addSecs(90);
    QTest::mouseClick(form.windowHandle(), Qt::LeftButton, {},
                      form.btn_SendEMail->geometry().center());
    QCOMPARE(fixture.boxes.informations, QStringList{u"项目简介不得少于20个字"_s});
    QCOMPARE(fixture.boxes.errors, QStringList());
}

void TestSmallScreen::failedCheckShowsItsField_data() {
    QTest::addColumn<QString>("failing");
    QTest::addColumn<bool>("scrolledDown");
    QTest::addColumn<bool>("moves");
    QTest::newRow("the last field, out of sight below") << u"edt_Address"_s << false << true;
    QTest::newRow("the memo, out of sight above") << u"mmo_Brief"_s << true << true;
    QTest::newRow("the last field, in sight") << u"edt_Address"_s << true << false;
    QTest::newRow("the first field, in sight") << u"edt_Count"_s << false << false;
}

void TestSmallScreen::failedCheckShowsItsField() {
    QFETCH(QString, failing);
    QFETCH(bool, scrolledDown);
    QFETCH(bool, moves);
    const QScreen* laptop = screenNamed(u"Laptop"_s);
    QVERIFY(laptop);

    FormFixture fixture(sampleConfig());
    TForm_Main& form = fixture.createForm();
    form.move(laptop->availableGeometry().topLeft());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // Every field filled in but the one whose check fails.
    for (QLineEdit* field : form.findChildren<QLineEdit*>()) {
        if (!qobject_cast<QComboBox*>(field->parentWidget()))
            field->setText(field->objectName() == failing ? QString() : u"1"_s);
    }
    form.mmo_Brief->setPlainText(failing == u"mmo_Brief" ? u"短"_s
                                                         : u"一二三四五六七八九十"_s.repeated(2));
    fixture.clock.current = fixture.clock.current.addSecs(90);

    QScrollArea* box = form.ScrollBox1;
    QScrollBar* bar = box->verticalScrollBar();
    bar->setValue(scrolledDown ? bar->maximum() : 0);
    const int before = bar->value();
    form.btn_SendEMail->click();
    QCOMPARE(fixture.boxes.informations.size(), 1);

    QWidget* field = form.findChild<QWidget*>(failing);
    QCOMPARE(form.focusWidget(), field);
    const QRect inView(field->mapTo(box->viewport(), QPoint()), field->size());
    QVERIFY2(box->viewport()->rect().contains(inView),
             qPrintable(u"%1,%2 in %3"_s.arg(inView.top())
                            .arg(inView.bottom())
                            .arg(box->viewport()->height())));
    QCOMPARE(bar->value() != before, moves);
}

// Under X11 a window manager frames the window only once it is mapped: at the first show the
// frame margins read as none. Run by tests/form/under-window-manager.sh on a short screen.
void TestSmallScreen::frameStaysOnScreenUnderAWindowManager() {
    if (QGuiApplication::platformName() != u"xcb")
        QSKIP("needs a window manager on X11 (tests/form/under-window-manager.sh)");

    FormFixture fixture(sampleConfig());
    TForm_Main& form = fixture.createForm();
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QRect available = form.screen()->availableGeometry();
    QVERIFY(available.height() < 831);
    QTRY_VERIFY(!form.windowHandle()->frameMargins().isNull());

    // The whole frame, title bar included, on the screen; the window as tall as that leaves. The
    // window's own frame geometry reads the frame as it is now (the widget's may be older).
    QWindow* window = form.windowHandle();
    const auto frameText = [window] {
        const QRect frame = window->frameGeometry();
        return u"frame %1,%2 %3x%4"_s.arg(frame.x())
            .arg(frame.y())
            .arg(frame.width())
            .arg(frame.height());
    };
    QTRY_VERIFY2(available.contains(window->frameGeometry()), qPrintable(frameText()));
    const QRect frame = window->frameGeometry();
    QVERIFY2(frame.height() >= available.height() - 1, qPrintable(frameText()));
    QVERIFY2(qAbs(frame.center().x() - available.center().x()) <= 1, qPrintable(frameText()));
    QVERIFY(form.rect().contains(form.btn_SendEMail->geometry()));
}

QTEST_MAIN(TestSmallScreen)
#include "tst_smallscreen.moc"
