// How the request window answers the mouse: focus follows the pointer, hovering near the edges of
// the visible area scrolls it by 32 pixels, the wheel scrolls one line, and a turn of the wheel
// never changes a combo box's selection. Run once at device pixel ratio 1 and once at 2, in the
// program's own look.
#include "FormFixture.h"
#include "ScriptedSmtpServer.h"
#include "form/TrySetStyle.h"
#include "support/MailTestAccount.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpontaneKeyEvent>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

constexpr int hoverStep = 32;
constexpr int lineStep = 8;

// Counts the wheel events that reach an object.
class WheelCounter final : public QObject {
public:
    int count = 0;

protected:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        if (event->type() == QEvent::Wheel)
            ++count;
        return false;
    }
};

QScrollBar* scrollBar(TForm_Main& form) {
    return form.ScrollBox1->verticalScrollBar();
}

bool showActive(TForm_Main& form) {
    form.show();
    if (!QTest::qWaitForWindowExposed(&form))
        return false;
    form.activateWindow();
    if (!QTest::qWaitForWindowActive(&form))
        return false;
    // The pointer comes into the window over the logo, as the window system announces it; the
    // moves that follow go to the window directly (see movePointer).
    QCursor::setPos(form.Image1->mapToGlobal(QPoint(5, 5)));
    return QTest::qWaitFor([&form] { return form.underMouse(); });
}

// The thickness of the border drawn along the control's top, in logical pixels, as its picture
// shows it: the rows, down the middle of its text area, in the colour of the topmost one.
int drawnTopBorder(QWidget* control) {
    int x = control->width() / 2;
    if (auto* combo = qobject_cast<QComboBox*>(control))
        x = combo->lineEdit()->geometry().center().x();
    const QPixmap picture = control->grab();
    const QImage image = picture.toImage();
    const int column = qRound(x * picture.devicePixelRatio());
    const QColor border = image.pixelColor(column, 0);
    int rows = 0;
    while (rows < image.height() && image.pixelColor(column, rows) == border)
        ++rows;
    return qRound(rows / picture.devicePixelRatio());
}

// Form client Y of the control's client origin, just inside its border, in logical pixels.
int clientY(TForm_Main& form, QWidget* control) {
    return control->mapTo(&form, QPoint(0, drawnTopBorder(control))).y();
}

// Where the pointer goes on a control: near its top, so that it is visible even when its lower
// part is scrolled out; on a combo box, over its line edit.
QPoint hoverPoint(QWidget* control) {
    if (auto* combo = qobject_cast<QComboBox*>(control))
        return combo->lineEdit()->geometry().center();
    return {control->width() / 2, qMin(control->height() / 2, 12)};
}

// Scrolls the box so that the control's client origin lies at form client Y `y`, with room for
// `step` more.
bool placeAt(TForm_Main& form, QWidget* control, int y, int step) {
    QScrollBar* bar = scrollBar(form);
    const int value = bar->value() + clientY(form, control) - y;
    const auto inRange = [bar](int v) {
        return v >= bar->minimum() && v <= bar->maximum();
    };
    if (!inRange(value) || !inRange(value + step))
        return false;
    bar->setValue(value);
    return clientY(form, control) == y;
}

// Is the pointer at this point of the control over the control (or a part of it)?
bool pointsAt(QWidget* control, QPoint local) {
    QWidget* window = control->window();
    const QWidget* hit = window->childAt(control->mapTo(window, local));
    return hit == control || control->isAncestorOf(hit);
}

// Moves the pointer onto a point of a widget, as the user does, through the window system.
// Delivered to the window itself: the offscreen platform looks for the window under a scaled
// cursor with unscaled geometry and misses it beyond part of the window.
void movePointer(QWidget* widget, QPoint local) {
    QWidget* window = widget->window();
    QTest::mouseMove(window->windowHandle(), widget->mapTo(window, local));
}

// The enter event a control gets when it comes to lie under a pointer that did not move. Qt 6.4
// sends none when content scrolls (a move to the same place is dropped), so it is sent here the
// way Qt sends the ones it makes up itself.
void enteredWithoutMove(QWidget* control, QPoint globalPointer) {
    QEnterEvent event(control->mapFromGlobal(globalPointer),
                      control->window()->mapFromGlobal(globalPointer), globalPointer);
    QApplication::sendEvent(control, &event);
}

// Turns the wheel over a point of a widget. Qt 6.4 has no helper for it, and only a spontaneous
// event, like the window system's, travels on to the parents of a widget that does not take it.
void turnWheel(QWidget* receiver, QPoint angleDelta, QPoint local) {
    QWheelEvent event(local, receiver->mapToGlobal(local), QPoint(), angleDelta, Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&event);
    QCoreApplication::instance()->notify(receiver, &event);
}

void turnWheel(QWidget* receiver, QPoint angleDelta) {
    turnWheel(receiver, angleDelta, receiver->rect().center());
}

QStringList comboTexts(TForm_Main& form) {
    QStringList texts;
    for (const QComboBox* combo : form.findChildren<QComboBox*>())
        texts << combo->currentText();
    return texts;
}

// Every field a request needs, filled in.
void fillInRequiredFields(TForm_Main& form) {
    for (QLineEdit* edit : form.findChildren<QLineEdit*>()) {
        if (edit->text().isEmpty() && !qobject_cast<QComboBox*>(edit->parentWidget()))
            edit->setText(u"1"_s);
    }
    form.mmo_Brief->setPlainText(u"为国网改造项目开发新一代智能电表需要样品"_s);
}

} // namespace

class TestMouse : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        // Where a control's client area starts depends on the border its look draws: the user's.
        RecordingMessageBoxes boxes;
        QVERIFY(TrySetStyle(*qApp, u"Metropolis UI Blue"_s, boxes));
    }

    void cleanupTestCase() { qApp->setStyleSheet({}); }

    void init() {
        // Start every test with the pointer outside any window.
        QCursor::setPos(3000, 3000);
    }

    void scaleFactorTakesEffect() {
        // The second run sets QT_SCALE_FACTOR; without its effect that run would prove nothing.
        bool scaled = false;
        const double factor = qEnvironmentVariable("QT_SCALE_FACTOR").toDouble(&scaled);
        QCOMPARE(QGuiApplication::primaryScreen()->devicePixelRatio(), scaled ? factor : 1.0);
    }

    void hoverScrollsNearTheEdges_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("edge");   // physical pixels
        QTest::addColumn<int>("offset"); // logical pixels from the edge
        QTest::addColumn<int>("step");

        QTest::newRow("edit box well below the lower edge")
            << u"edt_CompanyPhone"_s << 600 << 40 << hoverStep;
        QTest::newRow("edit box just below the lower edge")
            << u"edt_CompanyEMail"_s << 600 << 1 << hoverStep;
        QTest::newRow("combo box below the lower edge, over its line edit")
            << u"cbb_Region1"_s << 600 << 10 << hoverStep;
        QTest::newRow("combo box just below the lower edge")
            << u"cbb_Region2"_s << 600 << 1 << hoverStep;
        QTest::newRow("combo box on the upper edge") << u"cbb_Person"_s << 300 << 0 << 0;
        QTest::newRow("edit box on the lower edge") << u"edt_CompanyAddress"_s << 600 << 0 << 0;
        QTest::newRow("memo on the upper edge") << u"mmo_Brief"_s << 300 << 0 << 0;
        QTest::newRow("edit box just above the upper edge")
            << u"edt_Dur"_s << 300 << -1 << -hoverStep;
        QTest::newRow("edit box well above the upper edge")
            << u"edt_Company"_s << 300 << -15 << -hoverStep;
        QTest::newRow("combo box above the upper edge")
            << u"cbb_Person"_s << 300 << -5 << -hoverStep;
    }

    void hoverScrollsNearTheEdges() {
        QFETCH(QString, control);
        QFETCH(int, edge);
        QFETCH(int, offset);
        QFETCH(int, step);
        FormFixture fixture(sampleConfig());
        TForm_Main& form = fixture.createForm();
        QVERIFY(showActive(form));
        auto* target = form.findChild<QWidget*>(control);
        QVERIFY(target);

        // The edges are physical pixels: at twice the density they lie at half the logical Y.
        QVERIFY(placeAt(form, target, qRound(edge / form.devicePixelRatio()) + offset, step));
        const QPoint point = hoverPoint(target);
        QVERIFY(pointsAt(target, point));
        if (auto* combo = qobject_cast<QComboBox*>(target))
            QCOMPARE(form.childAt(target->mapTo(&form, point)), combo->lineEdit());
        const int before = scrollBar(form)->value();

        movePointer(target, point);
        QTRY_COMPARE(form.focusWidget(), target);
        QVERIFY(target->hasFocus());
        QCOMPARE(scrollBar(form)->value(), before + step);
    }

    void hoverWithoutScrolling_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("focused");

        QTest::newRow("button") << u"btn_SendEMail"_s << u"btn_SendEMail"_s;
        QTest::newRow("memo that does not follow the pointer")
            << u"mmo_OtherInfo"_s << u"edt_ModelNode"_s;
    }

    void hoverWithoutScrolling() {
        QFETCH(QString, control);
        QFETCH(QString, focused);
        FormFixture fixture(sampleConfig());
        TForm_Main& form = fixture.createForm();
        QVERIFY(showActive(form));
        auto* target = form.findChild<QWidget*>(control);
        QVERIFY(target);
        form.edt_ModelNode->setFocus();
        // Both controls then lie below the lower edge, with room to scroll on.
        scrollBar(form)->setValue(scrollBar(form)->maximum() - 50);
        QVERIFY(clientY(form, target) * form.devicePixelRatio() > 600);
        const QPoint point = hoverPoint(target);
        QVERIFY(pointsAt(target, point));
        const int before = scrollBar(form)->value();

        movePointer(target, point);
        QTRY_COMPARE(form.focusWidget()->objectName(), focused);
        QCOMPARE(scrollBar(form)->value(), before);
    }

    void hoverInAnInactiveWindowFocusesOnActivation() {
        FormFixture fixture(sampleConfig());
        TForm_Main& form = fixture.createForm();
        QVERIFY(showActive(form));
        QWidget other;
        other.setGeometry(2000, 2000, 100, 100);
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));

        movePointer(form.edt_Company, hoverPoint(form.edt_Company));
        QTRY_COMPARE(form.focusWidget(), form.edt_Company);
        QVERIFY(!form.edt_Company->hasFocus());

        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QTRY_VERIFY(form.edt_Company->hasFocus());
    }

    void oneHoverScrollsOneStep() {
        FormFixture fixture(sampleConfig());
        TForm_Main& form = fixture.createForm();
        QVERIFY(showActive(form));
        const int lowY = qRound(600 / form.devicePixelRatio()) + 40;
        QVERIFY(placeAt(form, form.edt_CompanyPhone, lowY, 2 * hoverStep));
        // On the bottom row of the edit box: one step later the next edit box, just as low, lies
        // under the pointer.
        const QPoint point(form.edt_CompanyPhone->width() / 2, form.edt_CompanyPhone->height() - 1);
        const QPoint pointer = form.edt_CompanyPhone->mapToGlobal(point);
        const int before = scrollBar(form)->value();

        movePointer(form.edt_CompanyPhone, point);
        QTRY_COMPARE(form.focusWidget(), form.edt_CompanyPhone);
        QCOMPARE(scrollBar(form)->value(), before + hoverStep);
        QVERIFY(pointsAt(form.edt_CompanyWeb, form.edt_CompanyWeb->mapFromGlobal(pointer)));

        enteredWithoutMove(form.edt_CompanyWeb, pointer);
        QCOMPARE(form.focusWidget(), form.edt_CompanyPhone);
        QCOMPARE(scrollBar(form)->value(), before + hoverStep);

        // The user's next move counts again.
        movePointer(form.edt_CompanyWeb, hoverPoint(form.edt_CompanyWeb));
        QTRY_COMPARE(form.focusWidget(), form.edt_CompanyWeb);
        QCOMPARE(scrollBar(form)->value(), before + 2 * hoverStep);
    }

    void wheelUnderARestingPointerEntersNothing() {
        FormFixture fixture(sampleConfig());
        TForm_Main& form = fixture.createForm();
        QVERIFY(showActive(form));
        scrollBar(form)->setValue(200);
        // In the gap above edt_CompanyAddress: one line down brings the edit box under the
        // pointer.
        const QPoint gap(form.edt_CompanyAddress->x() + 40, form.edt_CompanyAddress->y() - 2);
        QCOMPARE(form.GroupBox2->childAt(gap), nullptr);
        const QPoint pointer = form.GroupBox2->mapToGlobal(gap);
        movePointer(form.GroupBox2, gap);
        const QWidget* focused = form.focusWidget();

        turnWheel(form.GroupBox2, {0, -120}, gap);
        QCOMPARE(scrollBar(form)->value(), 200 + lineStep);
        QVERIFY(pointsAt(form.edt_CompanyAddress, form.edt_CompanyAddress->mapFromGlobal(pointer)));

        enteredWithoutMove(form.edt_CompanyAddress, pointer);
        QCOMPARE(form.focusWidget(), focused);
        QCOMPARE(scrollBar(form)->value(), 200 + lineStep);
    }

    void nothingMovesAtTheEnds_data() {
        QTest::addColumn<bool>("atBottom");
        QTest::addColumn<QString>("control"); // hovered, or under the wheel
        QTest::addColumn<int>("wheelDelta");  // 0: hover only

        QTest::newRow("hover high at the top") << false << u"edt_ModelNode"_s << 0;
        QTest::newRow("hover low at the bottom") << true << u"edt_Address"_s << 0;
        QTest::newRow("wheel up at the top") << false << u"Label2"_s << 120;
        QTest::newRow("wheel down at the bottom") << true << u"Label15"_s << -120;
    }

    void nothingMovesAtTheEnds() {
        QFETCH(bool, atBottom);
        QFETCH(QString, control);
        QFETCH(int, wheelDelta);
        FormFixture fixture(sampleConfig());
        TForm_Main& form = fixture.createForm();
        QVERIFY(showActive(form));
        auto* target = form.findChild<QWidget*>(control);
        QVERIFY(target);
        QScrollBar* bar = scrollBar(form);
        const int end = atBottom ? bar->maximum() : bar->minimum();
        bar->setValue(end);

        if (wheelDelta == 0) {
            QVERIFY(pointsAt(target, hoverPoint(target)));
            movePointer(target, hoverPoint(target));
            QTRY_COMPARE(form.focusWidget(), target);
        } else {
            turnWheel(target, {0, wheelDelta});
        }
        QCOMPARE(bar->value(), end);
    }

    void wheelScrollsOneLine_data() {
        QTest::addColumn<QString>("receiver");
        QTest::addColumn<QPoint>("angleDelta");
        QTest::addColumn<int>("step");

        QTest::newRow("edit box, towards the user") << u"edt_Company"_s << QPoint(0, -120) << 8;
        QTest::newRow("edit box, away from the user") << u"edt_Company"_s << QPoint(0, 120) << -8;
        QTest::newRow("edit box, no delta") << u"edt_Company"_s << QPoint(0, 0) << -8;
        QTest::newRow("edit box, four notches at once") << u"edt_Company"_s << QPoint(0, -480) << 8;
        QTest::newRow("edit box, a quarter notch") << u"edt_Company"_s << QPoint(0, 30) << -8;
        QTest::newRow("edit box, tilted sideways") << u"edt_Company"_s << QPoint(-120, 0) << 0;
        QTest::newRow("label in a group") << u"Label1"_s << QPoint(0, -120) << 8;
        QTest::newRow("group box") << u"GroupBox2"_s << QPoint(0, -120) << 8;
        QTest::newRow("memo with nothing to scroll") << u"mmo_Brief"_s << QPoint(0, -120) << 8;
        QTest::newRow("scroll box's own bar") << u"ScrollBox1.bar"_s << QPoint(0, -120) << 8;
        QTest::newRow("scroll box's empty area") << u"ScrollBox1.content"_s << QPoint(0, 120) << -8;
        QTest::newRow("header above the scroll box") << u"Label22"_s << QPoint(0, -120) << 8;
        QTest::newRow("button below the scroll box") << u"btn_SendEMail"_s << QPoint(0, 120) << -8;
        // The wheel never moves the focus, nor picks in a combo box that is not the active control.
        QTest::newRow("combo box, over its line edit")
            << u"cbb_Person.edit"_s << QPoint(0, -120) << 8;
        QTest::newRow("combo box, over its button") << u"cbb_Duty"_s << QPoint(0, 120) << -8;
    }

    void wheelScrollsOneLine() {
        QFETCH(QString, receiver);
        QFETCH(QPoint, angleDelta);
        QFETCH(int, step);
        FormFixture fixture(sampleConfig());
        TForm_Main& form = fixture.createForm();
        QVERIFY(showActive(form));
        movePointer(form.edt_Company, hoverPoint(form.edt_Company));
        QTRY_COMPARE(form.focusWidget(), form.edt_Company);
        scrollBar(form)->setValue(200);

        QWidget* target = nullptr;
        if (receiver == u"ScrollBox1.bar"_s)
            target = scrollBar(form);
        else if (receiver == u"ScrollBox1.content"_s)
            target = form.ScrollBox1->widget();
        else if (auto* memo = form.findChild<QPlainTextEdit*>(receiver))
            target = memo->viewport();
        else if (receiver.endsWith(u".edit"_s))
            target = form.findChild<QComboBox*>(receiver.chopped(5))->lineEdit();
        else
            target = form.findChild<QWidget*>(receiver);
        QVERIFY(target);
        const QStringList picks = comboTexts(form);

        turnWheel(target, angleDelta);
        QCOMPARE(scrollBar(form)->value(), 200 + step);
        QCOMPARE(form.focusWidget(), form.edt_Company);
        QCOMPARE(comboTexts(form), picks);
    }

    void wheelOverAMemoWithMoreTextScrollsTheText() {
        FormFixture fixture(sampleConfig());
        TForm_Main& form = fixture.createForm();
        QVERIFY(showActive(form));
        form.mmo_Brief->setPlainText(QStringList(40, u"项目"_s).join(u'\n'));
        scrollBar(form)->setValue(200);

        turnWheel(form.mmo_Brief->viewport(), {0, -120});
        QVERIFY(form.mmo_Brief->verticalScrollBar()->value() > 0);
        QCOMPARE(scrollBar(form)->value(), 200);
    }

    void wheelIsDroppedWhileAComboBoxIsActive_data() {
        QTest::addColumn<QString>("where");
        QTest::addColumn<bool>("withConfig");

        QTest::newRow("over the combo box") << u"combo"_s << true;
        QTest::newRow("over a label after leaving it") << u"label"_s << true;
        QTest::newRow("inside its open list") << u"list"_s << true;
        // The filter comes before the settings are loaded, so a failed load does not skip it.
        QTest::newRow("over a label, config.xml missing") << u"label"_s << false;
    }

    void wheelIsDroppedWhileAComboBoxIsActive() {
        QFETCH(QString, where);
        QFETCH(bool, withConfig);
        FormFixture fixture(withConfig ? sampleConfig() : QByteArray());
        TForm_Main& form = fixture.createForm();
        QVERIFY(showActive(form));
        QCOMPARE(fixture.boxes.errors.isEmpty(), withConfig);
        scrollBar(form)->setValue(200);
        QComboBox* combo = form.cbb_Region1;
        movePointer(combo, hoverPoint(combo));
        QTRY_COMPARE(form.focusWidget(), combo);
        const int value = scrollBar(form)->value();
        const int index = combo->currentIndex();
        const QString text = combo->currentText();

        QWidget* receiver = combo->lineEdit();
        if (where == u"label"_s) {
            receiver = form.Label10;
            movePointer(receiver, receiver->rect().center());
        } else if (where == u"list"_s) {
            combo->showPopup();
            QTRY_VERIFY(combo->view()->isVisible());
            receiver = combo->view()->viewport();
        }
        WheelCounter seen;
        receiver->installEventFilter(&seen);
        turnWheel(receiver, {0, -120});
        turnWheel(receiver, {0, 120});
        turnWheel(receiver, {0, -120});
        combo->hidePopup();

        QCOMPARE(seen.count, 0);
        QCOMPARE(form.focusWidget(), combo);
        QCOMPARE(combo->currentIndex(), index);
        QCOMPARE(combo->currentText(), text);
        QCOMPARE(scrollBar(form)->value(), value);
    }

    void mouseDoesNothingWhileAMailIsOnItsWay() {
        ScriptedSmtpServer server;
        QVERIFY(server.listen());
        server.setReply(u"DOT"_s, {}); // the mail is accepted only when the test says so
        MailSettings mail = MailTestAccount().settings(server.port());
        mail.timeoutSeconds = 120;
        FormFixture fixture(sampleConfig());
        TForm_Main& form = fixture.createForm(mail);
        fillInRequiredFields(form);
        fixture.clock.current = fixture.clock.current.addSecs(90); // the customer took a while
        QVERIFY(showActive(form));
        const int lowY = qRound(600 / form.devicePixelRatio()) + 40;
        QVERIFY(placeAt(form, form.edt_CompanyPhone, lowY, 2 * hoverStep + lineStep));
        const int before = scrollBar(form)->value();

        // Once the server holds the mail, the user moves the pointer over a low edit box and
        // turns the wheel over it and over the scroll bar.
        bool held = false;
        int valueWhileHeld = -1;
        bool phoneFocusedWhileHeld = true;
        QTimer whileHeld;
        whileHeld.setInterval(10);
        connect(&whileHeld, &QTimer::timeout, &form, [&] {
            if (held || !server.steps().contains(u"."_s))
                return;
            held = true;
            movePointer(form.edt_CompanyPhone, hoverPoint(form.edt_CompanyPhone));
            turnWheel(form.edt_CompanyPhone, {0, -120});
            turnWheel(scrollBar(form), {0, -120});
            QCoreApplication::processEvents();
            valueWhileHeld = scrollBar(form)->value();
            phoneFocusedWhileHeld = form.focusWidget() == form.edt_CompanyPhone;
            server.sendHeldReply("250 queued\r\n");
        });
        whileHeld.start();
        form.btn_SendEMail->click();
        QVERIFY(held);
        QCOMPARE(fixture.boxes.informations, QStringList{u"邮件发送成功!"_s});
        QCOMPARE(valueWhileHeld, before);
        QVERIFY(!phoneFocusedWhileHeld);

        // Once the mail is gone, the pointer and the wheel work as before.
        movePointer(form.edt_CompanyEMail, hoverPoint(form.edt_CompanyEMail));
        QTRY_COMPARE(form.focusWidget(), form.edt_CompanyEMail);
        QCOMPARE(scrollBar(form)->value(), before + hoverStep);
        turnWheel(form.edt_CompanyEMail, {0, -120});
        QCOMPARE(scrollBar(form)->value(), before + hoverStep + lineStep);
    }

    void wheelFilterGoesWithTheForm() {
        QScrollBar elsewhere(Qt::Vertical);
        elsewhere.setRange(0, 100);
        {
            FormFixture fixture(sampleConfig());
            TForm_Main& form = fixture.createForm();
            QVERIFY(showActive(form));
            form.cbb_Model->setFocus();
        }
        turnWheel(&elsewhere, {0, -120});
        QVERIFY(elsewhere.value() > 0);
    }
};

QTEST_MAIN(TestMouse)
#include "tst_mouse.moc"
