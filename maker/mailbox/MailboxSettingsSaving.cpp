#include "maker/mailbox/MailboxSettingsSaving.h"

#include "maker/archive/RequestArchive.h"
#include "request/OwnerOnlyFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

using namespace Qt::StringLiterals;

QString saveMailboxSettings(const QString& iniPath, const MailboxSettings& settings) {
    const QFileInfo file(iniPath);
    // Beside the archive, and as private: the account's name and server.
    if (!makeOwnerOnlyFolderFor(iniPath))
        return u"无法建立文件夹 %1"_s.arg(QDir::toNativeSeparators(file.absolutePath()));
    QSettings ini(iniPath, QSettings::IniFormat);
    ini.beginGroup(u"Mailbox"_s);
    ini.setValue(u"host"_s, settings.host.trimmed());
    ini.setValue(u"port"_s, settings.port);
    ini.setValue(u"tls"_s, tlsName(settings.tls));
    ini.setValue(u"userName"_s, settings.userName.trimmed());
    ini.setValue(u"folder"_s, settings.folder.trimmed());
    // Relative to the ini's folder when it lies inside it, as a maker writing it by hand would.
    const QString caFile = settings.caFile.trimmed();
    ini.setValue(u"caFile"_s,
                 caFile.isEmpty() ? QString() : file.absoluteDir().relativeFilePath(caFile));
    ini.setValue(u"timeoutSeconds"_s, settings.timeoutSeconds);
    ini.endGroup();
    ini.sync();
    if (ini.status() != QSettings::NoError)
        return u"无法写入邮箱设置文件 %1"_s.arg(QDir::toNativeSeparators(iniPath));
    // A new file gets the usual rights; in its owner-only folder nobody else reached it before.
    restrictToOwner(iniPath);
    return {};
}

QString defaultMailboxIniPath() {
    const QString archive = RequestArchive::defaultPath();
    // An empty archive path stays empty: QFileInfo would turn it into a mailbox.ini in the current
    // folder.
    return archive.isEmpty() ? QString() : QFileInfo(archive).dir().filePath(u"mailbox.ini"_s);
}
