#pragma once

#include <QDialog>
#include <QString>

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QSpinBox;

// The fields of mailbox.ini as a form, and the password, which goes into the system's credential
// store under the mailbox's account, never into the file. The password box left empty keeps the
// password stored before. Where the store cannot be used, the maker may choose to be asked at
// each reading instead (每次收取时询问密码): nothing is stored then.
class MailboxSettingsDialog final : public QDialog {
    Q_OBJECT

public:
    MailboxSettingsDialog(const QString& iniPath, QWidget* parent = nullptr);

    // Writes the file and stores the password, waiting for the store; empty on success,
    // otherwise what went wrong.
    QString save();

    // Writes the file, then stores the password without holding the window; closes once the
    // store said yes, or offers to ask at each reading when it could not.
    void accept() override;

    bool askEachTime() const;
    void setAskEachTime(bool ask);

private:
    // The root certificate's field with a button that chooses the file.
    QWidget* caFileRow();
    // The file's part of saving: empty on success, otherwise what went wrong.
    QString saveFile();
    void setSaving(bool saving);
    void offerAskingEachTime(const QString& problem);

    QString m_iniPath;
    QLineEdit* m_host;
    QSpinBox* m_port;
    QComboBox* m_tls;
    QLineEdit* m_userName;
    QLineEdit* m_password;
    QLineEdit* m_folder;
    QLineEdit* m_caFile;
    QSpinBox* m_timeout;
    QCheckBox* m_askEachTime;
    QLabel* m_saving;
    QDialogButtonBox* m_buttons;
    QString m_account; // of the settings last saved
};
