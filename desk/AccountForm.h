#pragma once

#include "maker/deployment/MailAccount.h"

#include <QGroupBox>

class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QToolButton;

// The account of mail.ini as a form: what the program needs to deliver requests.
class AccountForm final : public QGroupBox {
    Q_OBJECT

public:
    explicit AccountForm(QWidget* parent = nullptr);

    void setAccount(const MailAccount& account);
    MailAccount account() const;
    // The folder a chosen certificate file is written relative to.
    void setFolder(const QString& folder) { m_folder = folder; }

Q_SIGNALS:
    // The maker changed a field.
    void edited();

private:
    void chooseCaFile();

    QString m_folder;
    QLineEdit* m_host;
    QSpinBox* m_port;
    QComboBox* m_tls;
    QLineEdit* m_userName;
    QLineEdit* m_password;
    QToolButton* m_showPassword;
    QLineEdit* m_sender;
    QLineEdit* m_recipient;
    QLineEdit* m_caFile;
    QPushButton* m_chooseCaFile;
    QSpinBox* m_timeout;
};
