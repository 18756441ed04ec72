#pragma once

#include <QtWidgets/qtwidgetsglobal.h>

#if QT_CONFIG(datetimeedit)
#include <QDateEdit>

// A date of the request filter: Qt's date edit, with its calendar.
using DateField = QDateEdit;
#else
#include <QDate>
#include <QLineEdit>

// A date of the request filter where Qt was built without its date edits (the Windows build's Qt,
// cut for size): typed as yyyy-MM-dd, and kept only when it is a real date.
class DateField : public QLineEdit {
    Q_OBJECT

public:
    explicit DateField(QWidget* parent = nullptr);
    QDate date() const { return m_date; }
    void setDate(QDate date);
    void setCalendarPopup(bool) {}
    void setDisplayFormat(const QString&) {}

Q_SIGNALS:
    void dateChanged(QDate date);

private:
    void takeTyped();

    QDate m_date;
};
#endif
