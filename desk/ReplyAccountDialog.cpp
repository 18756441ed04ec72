/*
 * Edits the account that replies are sent from. The constructor fills the fields from the desk's
 * settings, and accept() checks them and writes them back. A newly typed password takes a second,
 * asynchronous step: it goes to the credential store under the account's key, and the dialog
 * closes only when the callback reports no problem. Problems and progress share one label at the
 * bottom of the form.
 */
#include "desk/ReplyAccountDialog.h"

#include "desk/DeskSettings.h"
#include "maker/mailbox/MailboxPassword.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

using namespace Qt::StringLiterals;

namespace {

// The ports appear only in the labels; choosing another encryption does not change the port box.
// Each item carries its MailTls value as data, which accept() reads back, so the items can be
// reordered freely.
QComboBox* tlsChoice(QWidget* parent, int usualTlsPort, int usualStartTlsPort, MailTls chosen) {
    auto* box = new QComboBox(parent);
    box->addItem(u"加密连接（SSL/TLS，通常端口 %1）"_s.arg(usualTlsPort), int(MailTls::Implicit));
    box->addItem(u"STARTTLS（通常端口 %1）"_s.arg(usualStartTlsPort), int(MailTls::StartTls));
    box->addItem(u"不加密（仅限本机网络）"_s, int(MailTls::None));
    // A value that matches no item gives -1, which becomes 0, the first entry.
    box->setCurrentIndex(qMax(0, box->findData(int(chosen))));
    return box;
}

QSpinBox* portBox(QWidget* parent, int port) {
    auto* box = new QSpinBox(parent);
    // The range has to come before the value: a new spin box ends at 99 and would cut 465 down to
    // that.
    box->setRange(1, 65535);
    box->setValue(port);
    return box;
}

} // namespace

ReplyAccountDialog::ReplyAccountDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(u"replyAccountDialog"_s);
    setWindowTitle(u"回复邮箱"_s);
    const ReplyAccount account = DeskSettings::replyAccount();
    m_smtpHost = new QLineEdit(account.smtpHost, this);
    m_smtpPort = portBox(this, account.smtpPort);
    m_smtpTls = tlsChoice(this, 465, 587, account.smtpTls);
    m_imapHost = new QLineEdit(account.imapHost, this);
    m_imapPort = portBox(this, account.imapPort);
    m_imapTls = tlsChoice(this, 993, 143, account.imapTls);
    m_sentFolder = new QLineEdit(account.sentFolder, this);
    m_userName = new QLineEdit(account.userName, this);
    // Starts empty even when a password is stored; accept() takes an empty field to mean no
    // change.
    m_password = new QLineEdit(this);
    m_sender = new QLineEdit(account.senderAddress, this);
    m_caFile = new QLineEdit(account.caFile, this);
    m_caFile->setPlaceholderText(u"服务器用自己签发的证书时：它的 PEM 文件的完整路径"_s);
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setPlaceholderText(u"留空则保留已保存的密码"_s);
    m_smtpHost->setPlaceholderText(u"如 smtp.exmail.qq.com"_s);
    m_imapHost->setPlaceholderText(u"如 imap.exmail.qq.com；留空则不在“已发送”中保存副本"_s);

    auto* explanation = new QLabel(
        u"客户会收到从这个邮箱发出的回复。它与客户程序发送申请所用的账户（mail.ini）是分开的。"
        u"QQ 邮箱、163 邮箱和企业微信邮箱要在网页邮箱的设置中开启 SMTP/IMAP 服务，用那里给出的"
        u"授权码代替密码。回复的副本放进收信服务器的“已发送”文件夹，邮件程序里也能看到。"_s,
        this);
    explanation->setTextFormat(Qt::PlainText);
    explanation->setWordWrap(true);
    m_problem = new QLabel(this);
    m_problem->setObjectName(u"problem"_s);
    m_problem->setTextFormat(Qt::PlainText);
    m_problem->setWordWrap(true);

    // One row per field, in the order shown. The object name is an internal identifier, the
    // accessible name is the label without its shortcut. addRow() makes the field the label's
    // buddy, so the letters after & have to differ within the dialog.
    const struct {
        QWidget* widget;
        const char* name;
        QString label;
        QString accessible;
    } fields[] = {
        {m_smtpHost, "smtpHost", u"发信服务器(&S)："_s, u"发信服务器"_s},
        {m_smtpPort, "smtpPort", u"发信端口(&P)："_s, u"发信端口"_s},
        {m_smtpTls, "smtpTls", u"发信加密(&T)："_s, u"发信加密方式"_s},
        {m_imapHost, "imapHost", u"收信服务器(&I)："_s, u"收信服务器"_s},
        {m_imapPort, "imapPort", u"收信端口(&O)："_s, u"收信端口"_s},
        {m_imapTls, "imapTls", u"收信加密(&E)："_s, u"收信加密方式"_s},
        {m_sentFolder, "sentFolder", u"“已发送”文件夹(&F)："_s, u"已发送文件夹"_s},
        {m_userName, "userName", u"用户名(&U)："_s, u"用户名"_s},
        {m_password, "password", u"密码/授权码(&W)："_s, u"密码或授权码"_s},
        {m_sender, "senderAddress", u"发件人地址(&A)："_s, u"发件人地址"_s},
        {m_caFile, "caFile", u"根证书文件(&C)："_s, u"附加的根证书文件"_s},
    };
    auto* form = new QFormLayout(this);
    form->addRow(explanation);
    for (const auto& field : fields) {
        field.widget->setObjectName(QString::fromLatin1(field.name));
        field.widget->setAccessibleName(field.accessible);
        form->addRow(field.label, field.widget);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, this);
    m_save = buttons->button(QDialogButtonBox::Save);
    m_save->setText(u"保存"_s);
    buttons->button(QDialogButtonBox::Cancel)->setText(u"取消"_s);
    // Save leads to the override, which may keep the dialog open; Cancel closes it without writing
    // the fields.
    connect(buttons, &QDialogButtonBox::accepted, this, &ReplyAccountDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(m_problem);
    form->addRow(buttons);
}

// Works in a fixed order: check, store the settings, then store the password. Nothing is written
// while the check finds a problem.
void ReplyAccountDialog::accept() {
    // Begins with the stored account rather than an empty one, so that anything in it without a
    // field here survives saving.
    ReplyAccount account = DeskSettings::replyAccount();
    account.smtpHost = m_smtpHost->text().trimmed();
    account.smtpPort = m_smtpPort->value();
    account.smtpTls = MailTls(m_smtpTls->currentData().toInt());
    account.imapHost = m_imapHost->text().trimmed();
    account.imapPort = m_imapPort->value();
    account.imapTls = MailTls(m_imapTls->currentData().toInt());
    account.sentFolder = m_sentFolder->text().trimmed();
    account.userName = m_userName->text().trimmed();
    account.senderAddress = m_sender->text().trimmed();
    account.caFile = m_caFile->text().trimmed();
    if (const QString problem = replyAccountProblem(account); !problem.isEmpty()) {
        m_problem->setText(problem);
        return;
    }
    // From here on the settings are saved, even if storing the password fails afterwards; the
    // dialog then stays open and Save can be pressed again.
    DeskSettings::setReplyAccount(account);
    if (m_password->text().isEmpty()) {
        QDialog::accept();
        return;
    }
    // Storing runs on after this method returns, so Save is locked until the callback to keep a
    // second attempt from starting meanwhile.
    m_save->setEnabled(false);
    m_problem->setText(u"正在把密码存入系统的凭据管理器…"_s);
    // The key is taken from the account as just edited, not from the one the dialog opened with.
    rememberPasswordLater(account.credentialKey(), m_password->text(), this,
                          [this](const QString& problem) {
                              m_save->setEnabled(true);
                              // An empty problem means success and also clears the progress text.
                              // On failure the typed password stays in its field for another try.
                              m_problem->setText(problem);
                              if (!problem.isEmpty())
                                  return;
                              m_password->clear();
                              QDialog::accept();
                          });
}
