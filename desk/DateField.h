#pragma once

#include <QDate>
#include <QLineEdit>
#include <QString>

// A date of the request filter, typed whole (typedDate: 2027-01-01, 2027/1/1, 20270101 …) and
// taken as typed when the field is left or Enter is pressed; Qt's date edit would put each typed
// digit into the section the cursor happens to be in and give another day without a word. A text
// that is no day is refused visibly: it stays, marked, the field says why, and the date before it
// keeps filtering. Up and Down step a day, Page Up and Page Down a month, Escape gives back the
// date in force; Alt+Down (or the arrow) opens a calendar where Qt has one.
class DateField : public QLineEdit {
    Q_OBJECT

public:
    explicit DateField(QWidget* parent = nullptr);
    QDate date() const { return m_date; }
    void setDate(QDate date);
    // Why the text in the field is not the date in force; empty when it is.
    const QString& refusal() const { return m_refusal; }

Q_SIGNALS:
    void dateChanged(QDate date);
    // A typed text was refused (`why`), or the refusal was lifted (empty): for the page to say
    // so too, and to stop saying it.
    void refusalChanged(const QString& why);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void takeTyped();
    void markRefused(const QString& why);
    void openCalendar();

    QDate m_date;
    QString m_refusal;
};
