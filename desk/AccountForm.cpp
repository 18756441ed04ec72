/*
 * Shows a mail account as a form and reads it back as a MailAccount. setAccount() fills the
 * widgets without emitting edited(), while typing, a changed number or encryption choice and a
 * chosen certificate file do emit it, so a listener can take the signal as a change by the user.
 * The encryption box carries the tlsName() of each choice as item data, and both setAccount() and
 * account() go by that data rather than by position or label.
 */
#include "desk/AccountForm.h"

#include "desk/FileChooser.h"
#include "mail/MailSettingsFile.h"

#include <QComboBox>
#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

struct TlsChoice {
    MailSettings::Tls tls;
    QString text;
};

// The order here is the order in the box, and the first entry is the one selected until
// setAccount() runs.
const TlsChoice tlsChoices[] = {
    {MailSettings::Tls::StartTls, u"STARTTLS（必须加密，常用端口 587）"_s},
    {MailSettings::Tls::Implicit, u"SSL/TLS（一开始就加密，常用端口 465）"_s},
    {MailSettings::Tls::Auto, u"自动（服务器支持时加密，否则不登录）"_s},
    {MailSettings::Tls::None, u"不加密（只用于可信的内部网络）"_s},
};

// The parent owns the widget, so the form never deletes its raw pointers itself.
QLineEdit* lineEdit(const QString& objectName, const QString& accessibleName, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(objectName);
    edit->setAccessibleName(accessibleName);
    return edit;
}

QSpinBox* spinBox(const QString& objectName, const QString& accessibleName, int minimum,
                  int maximum, QWidget* parent) {
    auto* spin = new QSpinBox(parent);
    spin->setObjectName(objectName);
    spin->setAccessibleName(accessibleName);
    spin->setRange(minimum, maximum);
    return spin;
}

} // namespace

// Members are initialized in the order the class declares them. Qt's Tab order follows creation,
// so reordering the declarations also changes how the focus moves through the form.
AccountForm::AccountForm(QWidget* parent)
    : QGroupBox(u"邮件账户"_s, parent), m_host(lineEdit(u"hostEdit"_s, u"发送服务器"_s, this)),
      m_port(spinBox(u"portSpin"_s, u"端口"_s, 1, 65535, this)), m_tls(new QComboBox(this)),
      m_userName(lineEdit(u"userNameEdit"_s, u"用户名"_s, this)),
      m_password(lineEdit(u"passwordEdit"_s, u"授权码"_s, this)),
      m_showPassword(new QToolButton(this)),
      m_sender(lineEdit(u"senderEdit"_s, u"发件地址"_s, this)),
      m_recipient(lineEdit(u"recipientEdit"_s, u"收件地址"_s, this)),
      m_caFile(lineEdit(u"caFileEdit"_s, u"证书文件"_s, this)),
      m_chooseCaFile(new QPushButton(u"选择…"_s, this)),
      m_timeout(spinBox(u"timeoutSpin"_s, u"等待时间（秒）"_s, 1, 3600, this)) {
    setObjectName(u"accountForm"_s);
    m_host->setPlaceholderText(u"例如 smtp.qq.com"_s);
    m_tls->setObjectName(u"tlsCombo"_s);
    m_tls->setAccessibleName(u"加密方式"_s);
    // Adding the first item already changes the current index; the signal is connected further
    // down, so filling the box does not count as an edit.
    for (const TlsChoice& choice : tlsChoices)
        m_tls->addItem(choice.text, tlsName(choice.tls));
    m_userName->setPlaceholderText(u"登录邮箱用的用户名，通常是邮件地址"_s);
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setPlaceholderText(u"邮箱服务商给的 SMTP 授权码"_s);
    m_showPassword->setObjectName(u"showPasswordButton"_s);
    m_showPassword->setText(u"显示"_s);
    m_showPassword->setCheckable(true);
    m_showPassword->setAccessibleName(u"显示授权码"_s);
    m_showPassword->setToolTip(u"显示或隐藏授权码"_s);
    m_sender->setPlaceholderText(u"申请邮件的发件人，通常与用户名相同"_s);
    m_recipient->setPlaceholderText(u"厂家接收申请的邮箱"_s);
    m_caFile->setPlaceholderText(u"可不填：自签名证书的 PEM 文件"_s);
    m_chooseCaFile->setObjectName(u"chooseCaFileButton"_s);
    m_chooseCaFile->setAccessibleName(u"选择证书文件"_s);
    // Inside a dialog a push button is auto-default, and Enter in a text field could press it.
    m_chooseCaFile->setAutoDefault(false);
    m_timeout->setSuffix(u" 秒"_s);

    auto* passwordRow = new QHBoxLayout;
    passwordRow->addWidget(m_password, 1);
    passwordRow->addWidget(m_showPassword);
    auto* caFileRow = new QHBoxLayout;
    caFileRow->addWidget(m_caFile, 1);
    caFileRow->addWidget(m_chooseCaFile);

    auto* form = new QFormLayout(this);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    // A row that holds a layout has no single widget for the label's shortcut, so the label is
    // built by hand and tied to the buddy. Alt+W thus reaches the password field although its row
    // also contains the show button.
    const auto row = [&](const QString& label, QWidget* buddy, QLayout* field = nullptr) {
        auto* text = new QLabel(label, this);
        text->setBuddy(buddy);
        if (field)
            form->addRow(text, field);
        else
            form->addRow(text, buddy);
    };
    row(u"发送服务器(&H)："_s, m_host);
    row(u"端口(&P)："_s, m_port);
    row(u"加密方式(&E)："_s, m_tls);
    row(u"用户名(&U)："_s, m_userName);
    row(u"授权码(&W)："_s, m_password, passwordRow);
    row(u"发件地址(&F)："_s, m_sender);
    row(u"收件地址(&A)："_s, m_recipient);
    row(u"证书文件(&C)："_s, m_caFile, caFileRow);
    row(u"等待时间(&I)："_s, m_timeout);
    auto* hint = new QLabel(
        u"多数邮箱服务商要用授权码代替登录密码：在邮箱网页版的设置里开启 SMTP 服务后获得。保存时"
        u"用户名、授权码和发件地址用新的密钥重新加密后写进 mail.ini；这只防随便一看，请用专门发送"
        u"申请的邮箱。"_s,
        this);
    hint->setObjectName(u"accountHint"_s);
    hint->setWordWrap(true);
    form->addRow(hint);

    // toggled also fires for setChecked(), so setAccount() hides the password through this same
    // handler.
    connect(m_showPassword, &QToolButton::toggled, this, [this](bool shown) {
        m_password->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
        m_showPassword->setText(shown ? u"隐藏"_s : u"显示"_s);
    });
    connect(m_chooseCaFile, &QPushButton::clicked, this, &AccountForm::chooseCaFile);
    // textEdited fires for typing but not for setText(), which is why setAccount() needs no
    // blockers for the text fields.
    for (QLineEdit* edit : {m_host, m_userName, m_password, m_sender, m_recipient, m_caFile})
        connect(edit, &QLineEdit::textEdited, this, &AccountForm::edited);
    for (QSpinBox* spin : {m_port, m_timeout})
        connect(spin, &QSpinBox::valueChanged, this, &AccountForm::edited);
    connect(m_tls, &QComboBox::currentIndexChanged, this, &AccountForm::edited);
}

void AccountForm::setAccount(const MailAccount& account) {
    // These three signal changes made by code too. Without the blockers a listener would get
    // edited() halfway through and read an account mixed from old and new values.
    const QSignalBlocker blockPort(m_port);
    const QSignalBlocker blockTimeout(m_timeout);
    const QSignalBlocker blockTls(m_tls);
    m_host->setText(account.host);
    // The box clamps to its range: a port of 0 becomes 1, and account() then returns 1.
    m_port->setValue(account.port);
    // findData() gives -1 for a value that is not in tlsChoices; nothing is selected then, and
    // account() keeps the default of a new MailAccount.
    m_tls->setCurrentIndex(m_tls->findData(tlsName(account.tls)));
    m_userName->setText(account.userName);
    m_password->setText(account.password);
    m_sender->setText(account.senderAddress);
    m_recipient->setText(account.recipientAddress);
    m_caFile->setText(account.caFile);
    m_timeout->setValue(account.timeoutSeconds);
    m_showPassword->setChecked(false);
}

MailAccount AccountForm::account() const {
    MailAccount account;
    account.host = m_host->text();
    account.port = m_port->value();
    const QString tls = m_tls->currentData().toString();
    for (const TlsChoice& choice : tlsChoices) {
        if (tlsName(choice.tls) == tls)
            account.tls = choice.tls;
    }
    account.userName = m_userName->text();
    account.password = m_password->text();
    account.senderAddress = m_sender->text();
    account.recipientAddress = m_recipient->text();
    account.caFile = m_caFile->text();
    account.timeoutSeconds = m_timeout->value();
    return account;
}

void AccountForm::chooseCaFile() {
    const QString chosen = chooseOpenFile(this, u"选择证书文件"_s, m_folder,
                                          u"PEM 证书 (*.pem *.crt *.cer);;所有文件 (*)"_s);
    if (chosen.isEmpty())
        return;
    // The program looks for it relative to its own folder, where the deployment goes.
    m_caFile->setText(QDir::toNativeSeparators(QDir(m_folder).relativeFilePath(chosen)));
    // setText() does not fire textEdited, so the change is announced by hand.
    Q_EMIT edited();
}
