// How the window answers the mouse: focus follows the pointer, hovering near the edges of the
// visible area scrolls it, and the wheel scrolls line by line.
#include "form/MainFrm.h"
#include "ui/Guarded.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QCursor>
#include <QEnterEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QWheelEvent>

#include <functional>
#include <utility>

namespace {

// Form client Y, in physical pixels, below and above which hovering a control scrolls the box;
// the edges themselves are quiet. Like the step, they stay the same at every DPI.
constexpr int upperHoverEdge = 300;
constexpr int lowerHoverEdge = 600;
constexpr int hoverStep = 32;

// The application's event filter: sees every event before it is delivered and hands it to the
// form's OnMouseWheel. Taken off the application when destroyed.
class ApplicationEventFilter final : public QObject {
public:
    explicit ApplicationEventFilter(std::function<bool(QEvent*)> OnMouseWheel)
        : m_onMouseWheel(std::move(OnMouseWheel)) {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~ApplicationEventFilter() override {
        if (QCoreApplication* application = QCoreApplication::instance())
            application->removeEventFilter(this);
    }

protected:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override { return m_onMouseWheel(event); }

private:
    std::function<bool(QEvent*)> m_onMouseWheel;
};

// The top-left corner of the control's client area: inside the border the style draws around
// it. A line edit and a combo box leave their border to the style, so their contents rect starts
// on the border itself; a frame (the memos) keeps its border out of its contents already.
QPoint clientOrigin(const QWidget* control) {
    int border = 0;
    if (const auto* edit = qobject_cast<const QLineEdit*>(control)) {
        if (edit->hasFrame()) {
            QStyleOptionFrame option;
            option.initFrom(edit);
            border = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit);
        }
    } else if (const auto* combo = qobject_cast<const QComboBox*>(control)) {
        if (combo->hasFrame()) {
            QStyleOptionComboBox option;
            option.initFrom(combo);
            option.editable = combo->isEditable();
            border = combo->style()->pixelMetric(QStyle::PM_ComboBoxFrameWidth, &option, combo);
        }
    }
    return control->contentsRect().topLeft() + QPoint(border, border);
}

} // namespace

void TForm_Main::bindMouseHandlers() {
    // Those the table marks (form/MainFrmLayoutTable.h). A combo box's line edit lies inside the
    // combo box, so the pointer entering it enters the combo box as well.
    for (QWidget* control : std::as_const(m_hoverControls))
        control->installEventFilter(this);

    // Only the pointer's entry and the keyboard move the focus: Qt's default lets a turn of the
    // wheel focus a combo box under the pointer. A combo box that is not the active control
    // leaves the turn to the form, so its selection stays as it is.
    for (QComboBox* combo : findChildren<QComboBox*>())
        combo->setFocusPolicy(Qt::StrongFocus);

    // Inside the scroll box the wheel belongs to the form, not to the box's own three-line step.
    // The box hands the turns over its area on to its bar, so the bar sees them all.
    QScrollBar* bar = ScrollBox1->verticalScrollBar();
    bar->installEventFilter(this);
    // Whatever moves the content (the wheel, the bar, the focus walking through the fields) moves
    // it under the pointer where it stands.
    connect(bar, &QAbstractSlider::valueChanged, this, [this] {
        m_pointerAtLastScroll = QCursor::pos();
        m_contentScrolled = true;
    });
}

void TForm_Main::installWheelFilter() {
    m_wheelFilterOwner = std::make_unique<ApplicationEventFilter>(
        [this](QEvent* message) { return OnMouseWheel(message); });
}

bool TForm_Main::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::Enter:
        if (m_hoverControls.contains(watched)) {
            const auto* enter = dynamic_cast<const QEnterEvent*>(event);
            const QPoint pointer = enter ? enter->globalPosition().toPoint() : QCursor::pos();
            // A control that comes to lie under a resting pointer is entered as well; only the
            // user's moves count, or one hover near an edge could scroll on and on.
            if (m_contentScrolled && pointer == m_pointerAtLastScroll)
                break;
            auto* control = static_cast<QWidget*>(watched);
            scrolledUnder(pointer, [this, control] { MouseEnter(control); });
        }
        break;
    case QEvent::Leave:
        if (watched != btn_SendEMail && m_hoverControls.contains(watched)) {
            auto* control = static_cast<QWidget*>(watched);
            runGuarded(*m_environment.messageBoxes, [this, control] { MouseLeave(control); });
        }
        break;
    case QEvent::Wheel:
        if (watched == ScrollBox1->verticalScrollBar())
            return wheelTurned(static_cast<QWheelEvent*>(event));
        if (qobject_cast<QComboBox*>(watched)) {
            // Not taken here: the turn travels on to the scroll box like any other.
            event->ignore();
            return true;
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

template <typename Handler> void TForm_Main::scrolledUnder(QPoint pointer, Handler&& handler) {
    const int before = ScrollBox1->verticalScrollBar()->value();
    runGuarded(*m_environment.messageBoxes, std::forward<Handler>(handler));
    // The event knows best where the pointer was when the handler moved the content.
    if (ScrollBox1->verticalScrollBar()->value() != before)
        m_pointerAtLastScroll = pointer;
}

void TForm_Main::wheelEvent(QWheelEvent* event) {
    if (!wheelTurned(event))
        QWidget::wheelEvent(event);
}

bool TForm_Main::wheelTurned(QWheelEvent* event) {
    const QPoint delta = event->angleDelta();
    // A sideways tilt is not a turn of the wheel and leaves the form where it is.
    if (qAbs(delta.x()) > qAbs(delta.y()))
        return false;
    scrolledUnder(event->globalPosition().toPoint(), [this, delta] { FormMouseWheel(delta.y()); });
    event->accept();
    return true;
}

bool TForm_Main::OnMouseWheel(QEvent* message) {
    // While a combo box is the active control, a turn of the wheel anywhere, its open list
    // included, must not change its selection: neither the combo box nor the form sees it.
    return message->type() == QEvent::Wheel && isComboBoxActive();
}

bool TForm_Main::isComboBoxActive() const {
    // An editable combo box keeps the focus itself: its line edit hands it on to the combo box.
    return qobject_cast<const QComboBox*>(focusWidget()) != nullptr;
}

void TForm_Main::MouseEnter(QWidget* Sender) {
    // While a mail is on its way the window takes no input.
    if (m_mailOnItsWay)
        return;
    // The window's own focus widget: an inactive window hands it the focus when activated.
    Sender->setFocus();
    if (qobject_cast<QAbstractButton*>(Sender))
        return;
    const qreal physicalY = Sender->mapTo(this, clientOrigin(Sender)).y() * devicePixelRatio();
    int step = 0;
    if (physicalY > lowerHoverEdge)
        step = hoverStep;
    else if (physicalY < upperHoverEdge)
        step = -hoverStep;
    if (step != 0) {
        QScrollBar* bar = ScrollBox1->verticalScrollBar();
        bar->setValue(bar->value() + step); // the bar keeps it within the range
    }
}

void TForm_Main::MouseLeave(QWidget* /*Sender*/) {
    // Leaving a control neither scrolls back nor moves the focus.
}

void TForm_Main::FormMouseWheel(int wheelDelta) {
    if (m_mailOnItsWay)
        return;
    // One line per event, however far the wheel turned; towards the user is down.
    ScrollBox1->verticalScrollBar()->triggerAction(wheelDelta < 0
                                                       ? QAbstractSlider::SliderSingleStepAdd
                                                       : QAbstractSlider::SliderSingleStepSub);
}
