// The submit button: resend interval, field checks, the mail, and the record of a send.
#include "form/MainFrm.h"

#include "form/FieldText.h"
#include "request/RequestBody.h"
#include "settings/Clock.h"
#include "settings/DateTimeValue.h"
#include "settings/SettingsDocument.h"
#include "ui/MessageBoxes.h"

#include <QApplication>
#include <QLocale>
#include <QPointer>
#include <QScopedValueRollback>
#include <QScrollArea>

using namespace Qt::StringLiterals;

namespace {

// While a mail is on its way the window keeps painting but takes no input, so a request cannot
// be sent twice; the wait cursor says that something is going on.
class BusyWindow {
public:
    explicit BusyWindow(QWidget* window) : m_window(window) { enter(); }
    ~BusyWindow() { leave(); }
    BusyWindow(const BusyWindow&) = delete;
    BusyWindow& operator=(const BusyWindow&) = delete;

    // A message box must be usable while the rest of the window waits.
    template <typename Show> void pauseFor(Show&& show) {
        leave();
        show();
        enter();
    }

private:
    void enter() {
        m_focus = m_window->focusWidget();
        m_window->setEnabled(false);
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    void leave() {
        QApplication::restoreOverrideCursor();
        m_window->setEnabled(true);
        // Disabling the window took the focus from its active control: give it back.
        if (m_focus)
            m_focus->setFocus();
    }

    QWidget* m_window;
    QPointer<QWidget> m_focus;
};

// Scrolls the box until the field is in sight, with room around it: where a check sends the
// focus, the caret must not blink out of view. Setting the focus does not scroll by itself, and
// the hover rules never reach the bottom of a box cut short by a small screen. A field in sight
// already stays where it is.
void showInScrollBox(QScrollArea* box, QWidget* field) {
    constexpr int margin = 16;
    const QRect inView(field->mapTo(box->viewport(), QPoint()), field->size());
    if (box->viewport()->rect().contains(inView))
        return;
    // Where the caret is: a memo's may lie anywhere in it.
    box->ensureWidgetVisible(field, margin, margin);
    // The whole field, where the box has room for it.
    const QRect inContent(field->mapTo(box->widget(), QPoint()), field->size());
    const QSize room = box->viewport()->size() - QSize(2 * margin, 2 * margin);
    if (inContent.width() <= room.width() && inContent.height() <= room.height())
        box->ensureVisible(inContent.center().x(), inContent.center().y(),
                           inContent.width() / 2 + margin, inContent.height() / 2 + margin);
}

} // namespace

RequestTexts TForm_Main::requestTexts() const {
    // Memo breaks as the mail carries them; the length rule counts them so too.
    RequestTexts texts;
    for (std::size_t i = 0; i < requestFields.size(); ++i)
        texts.*requestFields[i].text = fieldText(m_fieldControls[i]);
    return texts;
}

bool TForm_Main::deliver(const OutgoingMail& mail) {
    const QScopedValueRollback mailOnItsWay(m_mailOnItsWay, true);
    if (!m_environment.sendMail)
        return false;
    BusyWindow busy(this);
    return m_environment.sendMail(m_environment.mailSettings, mail, [&](const QString& message) {
        busy.pauseFor([&] { m_environment.messageBoxes->information(message); });
    });
}

void TForm_Main::btn_SendEMailClick(QObject* /*Sender*/) {
    MessageBoxes& boxes = *m_environment.messageBoxes;
    // Read once: the time that passed the check is the time the send is recorded with, however
    // long the delivery takes.
    const QDateTime now = m_environment.clock->now();
    // A last send in the future was recorded by a clock that ran ahead; counting the interval
    // from it would refuse every request until that time comes.
    const double minutesSinceLastSend = (toDateTimeValue(now) - lastSendDT) * minutesPerDay;
    if (minutesSinceLastSend >= 0 && minutesSinceLastSend < resendIntervalMinutes) {
        boxes.information(u"您已发送过样品申请，请勿重复发送\r\n若需再次发送，请5分钟后再试"_s);
        return;
    }

    const RequestTexts texts = requestTexts();
    if (const std::optional<FieldCheckFailure> failure = firstFailingFieldCheck(texts)) {
        boxes.information(failure->message);
        // The message has told the user what is missing; a field the window cannot find only
        // goes without the focus.
        if (QWidget* field = findChild<QWidget*>(failure->control)) {
            field->setFocus();
            showInScrollBox(ScrollBox1, field);
        }
        return;
    }

    if (!deliver(composeRequestMail(texts)))
        return;
    lastSendDT = toDateTimeValue(now);
    myXML_Doc->recordSend(now, QLocale());
}
