/*
 * Asks for the folder, certificate, password and time-stamp server of a hand-out. The fields start
 * from the previous choice, except for the password and its check box, which start empty and
 * unchecked. choice() turns the fields back into a HandoutChoice, and accept() checks that same
 * result before it lets the dialog close. Paths are shown with the system's separators and
 * returned with forward slashes.
 */
#include "desk/HandoutDialog.h"

#include "desk/BrowseRow.h"
#include "desk/FileChooser.h"
#include "ui/PlainMessageBox.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

HandoutDialog::HandoutDialog(const HandoutChoice& previous, QWidget* parent)
    : QDialog(parent),
      m_output(new QLineEdit(QDir::toNativeSeparators(previous.outputFolder), this)),
      m_pkcs12(new QLineEdit(QDir::toNativeSeparators(previous.pkcs12), this)),
      m_password(new QLineEdit(this)),
      m_remember(new QCheckBox(u"记住密码（存入系统的凭据管理器）(&R)"_s, this)),
      m_timestamp(new QLineEdit(previous.timestampUrl, this)) {
    setObjectName(u"handoutDialog"_s);
    setWindowTitle(u"生成安装程序"_s);
    m_output->setObjectName(u"handoutOutput"_s);
    m_output->setAccessibleName(u"输出文件夹"_s);
    m_pkcs12->setObjectName(u"handoutCertificate"_s);
    m_pkcs12->setAccessibleName(u"代码签名证书"_s);
    m_pkcs12->setPlaceholderText(u"可不填：不填则不签名"_s);
    m_password->setObjectName(u"handoutPassword"_s);
    m_password->setAccessibleName(u"证书密码"_s);
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setPlaceholderText(u"留空则使用凭据管理器里记住的密码"_s);
    m_remember->setObjectName(u"handoutRemember"_s);
    m_timestamp->setObjectName(u"handoutTimestamp"_s);
    m_timestamp->setAccessibleName(u"时间戳服务器"_s);
    m_timestamp->setPlaceholderText(u"可不填；证书提供商给的 RFC 3161 地址，例如 http://…"_s);

    auto* explanation = new QLabel(
        u"先检查发布文件夹（有 ✗ 则不生成），再把程序和这个文件夹的 config.xml、mail.ini 和证书文件"
        "做成给客户的安装程序和绿色版压缩包，发布次数加一。"_s,
        this);
    explanation->setWordWrap(true);
    auto* form = new QFormLayout;
    form->addRow(u"输出文件夹(&O)："_s,
                 withBrowseButton(
                     m_output, u"选择输出文件夹"_s,
                     [this] { return chooseFolder(this, u"选择输出文件夹"_s, m_output->text()); },
                     this));
    form->addRow(u"代码签名证书(&C)："_s,
                 withBrowseButton(
                     m_pkcs12, u"选择代码签名证书"_s,
                     [this] {
                         return chooseOpenFile(this, u"选择代码签名证书"_s, m_pkcs12->text(),
                                               u"PKCS#12 证书 (*.p12 *.pfx);;所有文件 (*)"_s);
                     },
                     this));
    form->addRow(u"证书密码(&P)："_s, m_password);
    form->addRow(QString(), m_remember);
    form->addRow(u"时间戳服务器(&T)："_s, m_timestamp);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(u"生成(&G)"_s);
    connect(buttons, &QDialogButtonBox::accepted, this, &HandoutDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &HandoutDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(explanation);
    layout->addLayout(form);
    layout->addWidget(buttons);
    // Asked for after the layout is filled, so the height covers all the rows.
    resize(620, sizeHint().height());
}

// Can be called at any time and reflects the fields as they are, checked or not. On Windows "
// C:\out " comes back as "C:/out". The password alone is not trimmed, as blanks may belong to it.
HandoutChoice HandoutDialog::choice() const {
    return {QDir::fromNativeSeparators(m_output->text().trimmed()),
            QDir::fromNativeSeparators(m_pkcs12->text().trimmed()), m_password->text(),
            m_remember->isChecked(), m_timestamp->text().trimmed()};
}

// Reports one problem at a time, the folder's first, and leaves the dialog open with the fields
// untouched. The output folder only has to be named; whether it exists is not checked here. An
// empty certificate field is accepted, but a path that leads to a folder or to nothing is refused.
void HandoutDialog::accept() {
    const HandoutChoice chosen = choice();
    QString problem;
    if (chosen.outputFolder.isEmpty())
        problem = u"请选择输出文件夹。"_s;
    else if (!chosen.pkcs12.isEmpty() && !QFileInfo(chosen.pkcs12).isFile())
        problem = u"找不到证书文件 %1。"_s.arg(QDir::toNativeSeparators(chosen.pkcs12));
    if (!problem.isEmpty()) {
        plainMessageBox(this, QMessageBox::Warning, windowTitle(), problem);
        return;
    }
    QDialog::accept();
}
