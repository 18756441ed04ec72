/*
 * A line edit for a date: m_date keeps the last accepted one while the text may hold anything
 * being typed. Finished typing, keys and the calendar all commit through setDate(); text that is
 * no date leaves m_date alone and is reported through markRefused().
 */
#include "desk/DateField.h"

#include "maker/archive/TypedDate.h"

#include <QAction>
#include <QKeyEvent>
#include <QStyle>

#if QT_CONFIG(calendarwidget)
#include <QCalendarWidget>
#endif

using namespace Qt::StringLiterals;

namespace {

const QString dateFormat = u"yyyy-MM-dd"_s;

// What was typed, as the message repeats it: never longer than a date and a little more.
QString typedShown(const QString& text) {
    constexpr qsizetype shown = 16;
    return text.size() > shown ? text.left(shown) + u'…' : text;
}

} // namespace

DateField::DateField(QWidget* parent) : QLineEdit(parent) {
    setPlaceholderText(u"例如 2027-01-01"_s);
    connect(this, &QLineEdit::editingFinished, this, &DateField::takeTyped);
#if QT_CONFIG(calendarwidget)
    QAction* calendar =
        addAction(style()->standardIcon(QStyle::SP_ArrowDown), QLineEdit::TrailingPosition);
    calendar->setToolTip(u"选择日期（Alt+↓）"_s);
    connect(calendar, &QAction::triggered, this, &DateField::openCalendar);
#endif
}

// Rewrites the text and lifts a refusal even when the date is unchanged, but emits dateChanged
// only for a new one. An invalid date is ignored.
void DateField::setDate(QDate date) {
    if (!date.isValid())
        return;
    setText(date.toString(dateFormat));
    markRefused({});
    if (date == m_date)
        return;
    m_date = date;
    Q_EMIT dateChanged(date);
}

void DateField::takeTyped() {
    if (const std::optional<QDate> typed = typedDate(text())) {
        setDate(*typed);
        return;
    }
    if (text() == m_date.toString(dateFormat))
        return;
    // One arg() call fills both places, so a typed “%2” is not taken for a place marker.
    markRefused(u"“%1”不是一个日期，请按 2027-01-01 的样子输入；筛选仍按 %2"_s.arg(
        typedShown(text()), m_date.toString(dateFormat)));
}

void DateField::markRefused(const QString& why) {
    // editingFinished can come on Enter and again when the focus leaves; the same refusal is
    // announced once.
    if (why == m_refusal)
        return;
    m_refusal = why;
    setToolTip(why);
    setAccessibleDescription(why);
    setStyleSheet(why.isEmpty() ? QString() : u"color: #c00000;"_s);
    Q_EMIT refusalChanged(why);
}

void DateField::keyPressEvent(QKeyEvent* event) {
    // Steps start from a typed date even before it is committed. Months clamp to their last day:
    // 2027-01-31 goes to 2027-02-28, and back to 2027-01-28.
    const QDate shown = typedDate(text()).value_or(m_date);
    switch (event->key()) {
    case Qt::Key_Up:
        return setDate(shown.addDays(1));
    case Qt::Key_Down:
        if (event->modifiers() & Qt::AltModifier)
            return openCalendar();
        return setDate(shown.addDays(-1));
    case Qt::Key_PageUp:
        return setDate(shown.addMonths(1));
    case Qt::Key_PageDown:
        return setDate(shown.addMonths(-1));
    case Qt::Key_F4:
        return openCalendar();
    case Qt::Key_Escape:
        // Escape is used up only when there is text to restore; otherwise QLineEdit gets it.
        if (text() != m_date.toString(dateFormat)) {
            setDate(m_date);
            return;
        }
        break;
    default:
        break;
    }
    QLineEdit::keyPressEvent(event);
}

void DateField::openCalendar() {
#if QT_CONFIG(calendarwidget)
    auto* calendar = new QCalendarWidget(this);
    calendar->setWindowFlag(Qt::Popup);
    calendar->setAttribute(Qt::WA_DeleteOnClose);
    calendar->setAccessibleName(accessibleName());
    calendar->setSelectedDate(typedDate(text()).value_or(m_date));
    connect(calendar, &QCalendarWidget::activated, this, [this, calendar](QDate date) {
        setDate(date);
        calendar->close();
    });
    // Enter emits activated and a click emits clicked, so both are connected. close() also deletes
    // the calendar, hence a new one per opening.
    connect(calendar, &QCalendarWidget::clicked, this, [this, calendar](QDate date) {
        setDate(date);
        calendar->close();
    });
    calendar->move(mapToGlobal(rect().bottomLeft()));
    calendar->show();
    calendar->setFocus();
#endif
}
