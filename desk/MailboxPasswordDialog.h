#pragma once

#include <QDialog>
#include <QString>

class QLineEdit;

// Asks the maker for the mailbox password of one reading, when the credential store has none or
// cannot be used. Opened with open(): the window goes on painting and the reading may be
// cancelled meanwhile. What is typed stays in memory only.
class MailboxPasswordDialog final : public QDialog {
    Q_OBJECT

public:
    // `action`: what the password is for, the OK button's text (收取, or 发送 for an answer).
    MailboxPasswordDialog(const QString& account, const QString& why, QWidget* parent = nullptr,
                          const QString& action = QStringLiteral("收取"));

    // The password typed, taken out of the dialog: the box is empty afterwards.
    QString takePassword();

private:
    QLineEdit* m_password;
};
