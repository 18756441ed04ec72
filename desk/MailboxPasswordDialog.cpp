#include "desk/MailboxPasswordDialog.h"

#include "settings/OutsideText.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;

MailboxPasswordDialog::MailboxPasswordDialog(const QString& account, const QString& why,
                                             QWidget* parent, const QString& action)
    : QDialog(parent), m_password(new QLineEdit(this)) {
    setObjectName(u"mailboxPasswordDialog"_s);
    setWindowTitle(u"邮箱密码"_s);
    setAttribute(Qt::WA_DeleteOnClose);

    auto* reason = new QLabel(why, this);
    reason->setObjectName(u"why"_s);
    reason->setTextFormat(Qt::PlainText);
    reason->setWordWrap(true);
    m_password->setObjectName(u"password"_s);
    m_password->setAccessibleName(u"邮箱密码或授权码"_s);
    m_password->setEchoMode(QLineEdit::Password);
    auto* label = new QLabel(u"邮箱 %1 的密码/授权码(&W)："_s.arg(outsideText(account)), this);
    label->setTextFormat(Qt::PlainText);
    label->setBuddy(m_password);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(action);
    buttons->button(QDialogButtonBox::Ok)->setAccessibleName(u"用这个密码"_s + action);
    buttons->button(QDialogButtonBox::Cancel)->setText(u"取消"_s);
    buttons->button(QDialogButtonBox::Cancel)->setAccessibleName(u"取消"_s + action);
    QPushButton* fetch = buttons->button(QDialogButtonBox::Ok);
    fetch->setEnabled(false);
    connect(m_password, &QLineEdit::textChanged, fetch,
            [fetch](const QString& typed) { fetch->setEnabled(!typed.isEmpty()); });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* form = new QFormLayout(this);
    form->addRow(reason);
    form->addRow(label, m_password);
    form->addRow(buttons);
}

QString MailboxPasswordDialog::takePassword() {
    QString password = m_password->text();
    // The box lets go of its copy: the one returned is then the password's only one.
    m_password->clear();
    return password;
}
