#include "desk/MailboxSettingsDialog.h"

#include "desk/BrowseRow.h"
#include "desk/FileChooser.h"
#include "maker/mailbox/MailboxPassword.h"
#include "maker/mailbox/MailboxSettingsSaving.h"
#include "ui/PlainMessageBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

using namespace Qt::StringLiterals;

MailboxSettingsDialog::MailboxSettingsDialog(const QString& iniPath, QWidget* parent)
    : QDialog(parent), m_iniPath(iniPath), m_host(new QLineEdit(this)), m_port(new QSpinBox(this)),
      m_tls(new QComboBox(this)), m_userName(new QLineEdit(this)), m_password(new QLineEdit(this)),
      m_folder(new QLineEdit(this)), m_caFile(new QLineEdit(this)), m_timeout(new QSpinBox(this)),
      m_askEachTime(new QCheckBox(u"每次收取时询问密码(&A)"_s, this)), m_saving(new QLabel(this)),
      m_buttons(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this)) {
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
        if (fields[i].widget == m_password)
            form->addRow(QString(), m_askEachTime);
    }
    m_askEachTime->setObjectName(u"askEachTime"_s);
    m_askEachTime->setAccessibleName(u"每次收取时询问密码"_s);
    m_askEachTime->setToolTip(u"密码不存入凭据管理器：每次收取时在桌面中输入，只留在内存中"_s);
    connect(m_askEachTime, &QCheckBox::toggled, this, [this](bool ask) {
        if (ask)
            m_password->clear();
        m_password->setEnabled(!ask);
    });
    m_saving->setObjectName(u"saving"_s);
    m_saving->setTextFormat(Qt::PlainText);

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

    QDialogButtonBox* buttons = m_buttons;
    // C is the root certificate's letter; Q (quit) is free for cancelling.
    buttons->button(QDialogButtonBox::Ok)->setText(u"保存(&S)"_s);
    buttons->button(QDialogButtonBox::Ok)->setAccessibleName(u"保存邮箱设置"_s);
    buttons->button(QDialogButtonBox::Cancel)->setText(u"取消(&Q)"_s);
    buttons->button(QDialogButtonBox::Cancel)->setAccessibleName(u"取消"_s);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(m_saving);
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

bool MailboxSettingsDialog::askEachTime() const {
    return m_askEachTime->isChecked();
}

void MailboxSettingsDialog::setAskEachTime(bool ask) {
    m_askEachTime->setChecked(ask);
}

QString MailboxSettingsDialog::saveFile() {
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
    m_account = settings.account();
    return {};
}

QString MailboxSettingsDialog::save() {
    if (const QString problem = saveFile(); !problem.isEmpty())
        return problem;
    if (!m_password->text().isEmpty() && !askEachTime())
        return rememberPassword(m_account, m_password->text());
    return {};
}

void MailboxSettingsDialog::accept() {
    // The dialog stays open on a problem, so nothing typed is lost.
    if (const QString problem = saveFile(); !problem.isEmpty()) {
        plainMessageBox(this, QMessageBox::Warning, windowTitle(), problem);
        return;
    }
    if (m_password->text().isEmpty() || askEachTime()) {
        QDialog::accept();
        return;
    }
    setSaving(true);
    rememberPasswordLater(m_account, m_password->text(), this, [this](const QString& problem) {
        setSaving(false);
        if (!problem.isEmpty())
            return offerAskingEachTime(problem);
        m_password->clear();
        QDialog::accept();
    });
}

void MailboxSettingsDialog::setSaving(bool saving) {
    // The store may show a question of its own (a locked keyring): the window keeps painting.
    m_saving->setText(saving ? u"正在把密码存入系统的凭据管理器…"_s : QString());
    m_buttons->button(QDialogButtonBox::Ok)->setEnabled(!saving);
}

void MailboxSettingsDialog::offerAskingEachTime(const QString& problem) {
    auto* box = new QMessageBox(QMessageBox::Warning, windowTitle(), QString(),
                                QMessageBox::NoButton, this);
    setPlainMessage(*box, problem +
                              u"。\n\n邮箱设置已保存。也可以选择“每次收取时询问密码”：每次收取"
                              u"时在桌面中输入密码，密码只留在内存中，不存入任何地方。"_s);
    box->setObjectName(u"passwordStoreProblem"_s);
    box->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton* ask = box->addButton(u"每次收取时询问密码(&A)"_s, QMessageBox::AcceptRole);
    ask->setObjectName(u"askEachTime"_s);
    box->addButton(u"返回修改(&B)"_s, QMessageBox::RejectRole)->setObjectName(u"back"_s);
    connect(box, &QMessageBox::buttonClicked, this, [this, ask](QAbstractButton* clicked) {
        if (clicked != ask)
            return;
        setAskEachTime(true);
        QDialog::accept();
    });
    box->open();
}
