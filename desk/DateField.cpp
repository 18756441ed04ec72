/*
 * Keeps the typed text and the last valid date in step: finished input either becomes the date or
 * is replaced by the previous one.
 */
#include "desk/DateField.h"

#if !QT_CONFIG(datetimeedit)
using namespace Qt::StringLiterals;

namespace {

const QString dateFormat = u"yyyy-MM-dd"_s;

} // namespace

DateField::DateField(QWidget* parent) : QLineEdit(parent) {
    setInputMask(u"9999-99-99"_s);
    connect(this, &QLineEdit::editingFinished, this, &DateField::takeTyped);
}

void DateField::setDate(QDate date) {
    if (!date.isValid())
        return;
    // Rewrites the text even when the date is the same, but dateChanged() needs a different date.
    setText(date.toString(dateFormat));
    if (date == m_date)
        return;
    m_date = date;
    Q_EMIT dateChanged(date);
}

// What is not a date goes back to the last one that was.
void DateField::takeTyped() {
    const QDate typed = QDate::fromString(text(), dateFormat);
    if (typed.isValid())
        setDate(typed);
    else
        setText(m_date.toString(dateFormat));
}
#endif
