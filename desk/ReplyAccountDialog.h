#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

// 回复邮箱: the account answers leave from, kept in the desk's settings (DeskSettings), and its
// password (at QQ, 163 and most company mail an authorisation code, 授权码), which goes into the
// system's credential store, never into a file. The password box left empty keeps the one stored
// before. The dialog stays open on a problem, so nothing typed is lost.
class ReplyAccountDialog final : public QDialog {
    Q_OBJECT

public:
    explicit ReplyAccountDialog(QWidget* parent = nullptr);

    void accept() override;

private:
    QLineEdit* m_smtpHost;
    QSpinBox* m_smtpPort;
    QComboBox* m_smtpTls;
    QLineEdit* m_imapHost;
    QSpinBox* m_imapPort;
    QComboBox* m_imapTls;
    QLineEdit* m_sentFolder;
    QLineEdit* m_userName;
    QLineEdit* m_password;
    QLineEdit* m_sender;
    QLineEdit* m_caFile;
    QLabel* m_problem;
    QPushButton* m_save;
};
