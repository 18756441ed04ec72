#include "desk/MailboxSettingsDialog.h"

#include "desk/BrowseRow.h"
#include "desk/FileChooser.h"
#include "form/PlainMessageBox.h"
#include "maker/mailbox/MailboxPassword.h"
#include "maker/mailbox/MailboxSettingsSaving.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

using namespace Qt::StringLiterals;

MailboxSettingsDialog::MailboxSettingsDialog(const QString& iniPath, QWidget* parent)
    : QDialog(parent), m_iniPath(iniPath), m_host(new QLineEdit(this)), m_port(new QSpinBox(this)),
      m_tls(new QComboBox(this)), m_userName(new QLineEdit(this)), m_password(new QLineEdit(this)),
      m_folder(new QLineEdit(this)), m_caFile(new QLineEdit(this)), m_timeout(new QSpinBox(this)) {
    setObjectName(u"mailboxSettingsDialog"_s);
    setWindowTitle(u"邮箱设置"_s);

    m_tls->addItem(u"加密连接（implicit，通常端口 993）"_s, int(MailboxSettings::Tls::Implicit));
    m_tls->addItem(u"先明文再加密（starttls，通常端口 143）"_s,
                   int(MailboxSettings::Tls::StartTls));
    m_tls->addItem(u"不加密（none，仅限本机网络）"_s, int(MailboxSettings::Tls::None));
    m_port->setRange(1, 65535);
    m_timeout->setRange(1, 3600);
    m_timeout->setSuffix(u" 秒"_s);
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setPlaceholderText(u"留空则保留已保存的密码"_s);

    const struct {
        QWidget* widget;
        const char* name;
        QString accessible;
    } fields[] = {
        {m_host, "host", u"服务器"_s},
        {m_port, "port", u"端口"_s},
        {m_tls, "tls", u"加密方式"_s},
        {m_userName, "userName", u"用户名"_s},
        {m_password, "password", u"密码或授权码"_s},
        {m_folder, "folder", u"文件夹"_s},
        {m_caFile, "caFile", u"附加的根证书文件"_s},
        {m_timeout, "timeoutSeconds", u"超时"_s},
    };
    auto* form = new QFormLayout;
    const QStringList labels{u"服务器(&H)："_s,     u"端口(&P)："_s,        u"加密(&T)："_s,
                             u"用户名(&U)："_s,     u"密码/授权码(&W)："_s, u"文件夹(&F)："_s,
                             u"根证书文件(&C)："_s, u"超时(&I)："_s};
    for (int i = 0; i < int(std::size(fields)); ++i) {
        fields[i].widget->setObjectName(QString::fromLatin1(fields[i].name));
        fields[i].widget->setAccessibleName(fields[i].accessible);
        form->addRow(labels.at(i), fields[i].widget == m_caFile ? caFileRow() : fields[i].widget);
    }

    // What the file holds now; a missing file gives the defaults.
    const MailboxSettingsLoad load = loadMailboxSettings(iniPath);
    const MailboxSettings& s = load.settings;
    m_host->setText(s.host);
    m_port->setValue(s.port);
    m_tls->setCurrentIndex(m_tls->findData(int(s.tls)));
    m_userName->setText(s.userName);
    m_folder->setText(s.folder);
    m_caFile->setText(QDir::toNativeSeparators(s.caFile));
    m_timeout->setValue(s.timeoutSeconds);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // C is the root certificate's letter; Q (quit) is free for cancelling.
    buttons->button(QDialogButtonBox::Ok)->setText(u"保存(&S)"_s);
    buttons->button(QDialogButtonBox::Ok)->setAccessibleName(u"保存邮箱设置"_s);
    buttons->button(QDialogButtonBox::Cancel)->setText(u"取消(&Q)"_s);
    buttons->button(QDialogButtonBox::Cancel)->setAccessibleName(u"取消"_s);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
    setLayout(form);
}

QWidget* MailboxSettingsDialog::caFileRow() {
    return withBrowseButton(
        m_caFile, u"选择根证书文件"_s,
        [this] {
            // From the file named now, else from the folder mailbox.ini lies in.
            const QString current = QDir::fromNativeSeparators(m_caFile->text().trimmed());
            return chooseOpenFile(this, u"选择根证书文件"_s,
                                  current.isEmpty() ? QFileInfo(m_iniPath).absolutePath()
                                                    : QFileInfo(current).path(),
                                  u"PEM 证书 (*.pem *.crt *.cer);;所有文件 (*)"_s);
        },
        this);
}

QString MailboxSettingsDialog::save() {
    MailboxSettings settings;
    settings.host = m_host->text().trimmed();
    settings.port = m_port->value();
    settings.tls = MailboxSettings::Tls(m_tls->currentData().toInt());
    settings.userName = m_userName->text().trimmed();
    settings.folder =
        m_folder->text().trimmed().isEmpty() ? u"INBOX"_s : m_folder->text().trimmed();
    settings.caFile = QDir::fromNativeSeparators(m_caFile->text().trimmed());
    if (!settings.caFile.isEmpty())
        settings.caFile = QFileInfo(settings.caFile).absoluteFilePath();
    settings.timeoutSeconds = m_timeout->value();
    if (settings.host.isEmpty() || settings.userName.isEmpty())
        return u"请填写服务器和用户名"_s;
    if (const QString problem = saveMailboxSettings(m_iniPath, settings); !problem.isEmpty())
        return problem;
    if (!m_password->text().isEmpty())
        return rememberPassword(settings.account(), m_password->text());
    return {};
}

void MailboxSettingsDialog::accept() {
    // The dialog stays open on a problem, so nothing typed is lost.
    if (const QString problem = save(); !problem.isEmpty()) {
        plainMessageBox(this, QMessageBox::Warning, windowTitle(), problem);
        return;
    }
    QDialog::accept();
}
