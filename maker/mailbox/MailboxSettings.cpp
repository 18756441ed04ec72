/*
 * Reads the mailbox settings from an ini file and checks them, and supplies the names under which
 * mailboxes and settings are shown. Loading collects every problem it meets into one text rather
 * than stopping at the first, falling back to defaults so that the later keys can still be
 * checked. Callers therefore have to look at the problem text before using the settings, which are
 * filled in either way.
 */
#include "maker/mailbox/MailboxSettings.h"

#include "mail/MailSettingsFile.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStringList>

#include <utility>

using namespace Qt::StringLiterals;

namespace {

// Trimmed, so a value of blanks only counts as left out.
QString value(const QSettings& ini, const QString& key) {
    return iniText(ini, key).trimmed();
}

// The values of tls mailbox.ini takes, in the order the maker is told them; the first when tls
// is left out. Each has its usual port.
struct TlsChoice {
    MailboxSettings::Tls tls;
    int port;
};

// The order matters: entry 0 is the default, and the error text lists the names in this sequence.
constexpr TlsChoice tlsChoices[] = {
    {MailboxSettings::Tls::Implicit, 993},
    {MailboxSettings::Tls::StartTls, 143},
    {MailboxSettings::Tls::None, 143},
};

} // namespace

QString MailboxSettings::account() const {
    return u"%1@%2:%3"_s.arg(userName, host).arg(port);
}

QString mailboxFieldName(QStringView key) {
    static const std::pair<QStringView, QString> names[] = {
        {u"host", u"服务器"_s},       {u"port", u"端口"_s},
        {u"tls", u"加密方式"_s},      {u"tls=implicit", u"加密方式“加密连接”"_s},
        {u"userName", u"用户名"_s},   {u"folder", u"文件夹"_s},
        {u"caFile", u"根证书文件"_s}, {u"timeoutSeconds", u"超时"_s},
    };
    for (const auto& [name, field] : names) {
        if (name == key)
            return field;
    }
    return key.toString();
}

MailboxSettingsLoad loadMailboxSettings(const QString& iniPath, QString (*names)(QStringView key)) {
    MailboxSettingsLoad load;
    const QString shownPath = QDir::toNativeSeparators(iniPath);
    const QFileInfo file(iniPath);
    // Checked first because QSettings takes a missing file for an empty one without reporting an
    // error.
    if (!file.isFile() || !file.isReadable()) {
        load.problem = u"找不到或无法读取邮箱设置文件 %1"_s.arg(shownPath);
        return load;
    }

    QSettings ini(iniPath, QSettings::IniFormat);
    ini.beginGroup(u"Mailbox"_s);
    QStringList problems;
    if (ini.status() != QSettings::NoError)
        problems << u"文件格式有误"_s;
    if (ini.childKeys().isEmpty())
        problems << u"缺少 [Mailbox] 一节"_s;

    MailboxSettings& s = load.settings;
    // Returns the text even when it is empty, after noting the problem, so loading goes on.
    auto required = [&](const QString& key) {
        const QString text = value(ini, key);
        if (text.isEmpty())
            problems << withKeyNames(u"缺少 {%1}"_s.arg(key), names);
        return text;
    };

    s.host = required(u"host"_s);
    s.userName = required(u"userName"_s);
    const QString tls = value(ini, u"tls"_s).toLower();
    const TlsChoice* choice = &tlsChoices[0];
    if (!tls.isEmpty()) {
        choice = nullptr;
        QStringList known;
        for (const TlsChoice& candidate : tlsChoices) {
            if (tls == tlsName(candidate.tls))
                choice = &candidate;
            known << tlsName(candidate.tls);
        }
        if (!choice) {
            // The last name is taken off to stand after 或; the ones before it are joined with 、.
            const QString last = known.takeLast();
            problems << withKeyNames(u"{tls} 应为 %1 或 %2"_s.arg(known.join(u"、"_s), last),
                                     names);
            // The problem is already noted; the default only gives the port check below something
            // to work with.
            choice = &tlsChoices[0];
        }
    }
    s.tls = choice->tls;
    // Has to come after tls, which decides the default: starttls without a port gives 143, no tls
    // at all gives 993.
    s.port = iniNumber(ini, u"port"_s, choice->port, 1, 65535, problems, names);
    const QString folder = value(ini, u"folder"_s);
    if (!folder.isEmpty())
        s.folder = folder;
    s.timeoutSeconds =
        iniNumber(ini, u"timeoutSeconds"_s, s.timeoutSeconds, 1, 3600, problems, names);
    if (const QString caFile = value(ini, u"caFile"_s); !caFile.isEmpty()) {
        // A relative path is resolved against the ini's folder, not the working directory; an
        // absolute one stays as given.
        s.caFile = QDir::cleanPath(file.absoluteDir().absoluteFilePath(caFile));
        // The path is filled in after the key names, so braces in it are not taken for a key.
        if (!QFileInfo(s.caFile).isFile())
            problems << withKeyNames(u"{caFile} 指向的文件 %1 不存在"_s, names)
                            .arg(QDir::toNativeSeparators(s.caFile));
    }

    if (!problems.isEmpty())
        load.problem = u"邮箱设置文件 %1 有误：\n%2"_s.arg(shownPath, problems.join(u'\n'));
    return load;
}
