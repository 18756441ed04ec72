#pragma once

#include <QDialog>

class QCheckBox;
class QLineEdit;

// What the maker chose for a hand-out: where the setup program and the zip go, and optionally
// the code-signing certificate, its password (typed now, or empty for the one in the credential
// store) and a time-stamp server.
struct HandoutChoice {
    QString outputFolder;
    QString pkcs12;
    QString password;
    bool rememberPassword = false;
    QString timestampUrl;
};

// “生成安装程序”: asks for a HandoutChoice. Accepts only with an output folder, and with a
// certificate file that exists when one is named.
class HandoutDialog final : public QDialog {
    Q_OBJECT

public:
    explicit HandoutDialog(const HandoutChoice& previous, QWidget* parent = nullptr);

    HandoutChoice choice() const;
    void accept() override;

private:
    QLineEdit* m_output;
    QLineEdit* m_pkcs12;
    QLineEdit* m_password;
    QCheckBox* m_remember;
    QLineEdit* m_timestamp;
};
