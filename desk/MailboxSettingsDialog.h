#pragma once

#include <QDialog>
#include <QString>

class QComboBox;
class QLineEdit;
class QSpinBox;

// The fields of mailbox.ini as a form, and the password, which goes into the system's credential
// store under the mailbox's account, never into the file. The password box left empty keeps the
// password stored before.
class MailboxSettingsDialog final : public QDialog {
    Q_OBJECT

public:
    MailboxSettingsDialog(const QString& iniPath, QWidget* parent = nullptr);

    // Writes the file and stores the password; empty on success, otherwise what went wrong.
    QString save();

    void accept() override;

private:
    // The root certificate's field with a button that chooses the file.
    QWidget* caFileRow();

    QString m_iniPath;
    QLineEdit* m_host;
    QSpinBox* m_port;
    QComboBox* m_tls;
    QLineEdit* m_userName;
    QLineEdit* m_password;
    QLineEdit* m_folder;
    QLineEdit* m_caFile;
    QSpinBox* m_timeout;
};
