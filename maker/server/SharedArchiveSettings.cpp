/*
 * Reads and writes archive.ini, which says whether a desk works on the local or the shared archive
 * and how the server is reached. Loading gathers every problem it meets into one text, so a maker
 * can mend them all in one go, and hands back the choice together with that text. Saving writes
 * the same keys under the same group, with the caFile turned from absolute to relative, so that
 * loading turns it back.
 */
#include "maker/server/SharedArchiveSettings.h"

#include "request/OwnerOnlyFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStringList>

#include <utility>

using namespace Qt::StringLiterals;

QString SharedArchiveSettings::account() const {
    return u"%1@%2:%3/%4"_s.arg(userName, host).arg(port).arg(database);
}

// Built from account(), so changing the user, host, port or database leads to another entry, while
// a new caFile or time-out keeps the old one.
QString SharedArchiveSettings::credentialKey() const {
    return u"postgresql:"_s + account();
}

QString sharedArchiveFieldName(QStringView key) {
    static const std::pair<QStringView, QString> names[] = {
        {u"place", u"档案位置"_s},      {u"host", u"服务器"_s},     {u"port", u"端口"_s},
        {u"database", u"数据库"_s},     {u"userName", u"用户名"_s}, {u"caFile", u"根证书文件"_s},
        {u"timeoutSeconds", u"超时"_s},
    };
    for (const auto& [name, field] : names) {
        if (name == key)
            return field;
    }
    // The view may not outlive the call, so an unknown key goes back as a copy of its own.
    return key.toString();
}

ArchiveChoice loadArchiveChoice(const QString& iniPath, IniKeyNames names) {
    ArchiveChoice choice;
    const QFileInfo file(iniPath);
    if (!file.exists())
        return choice;
    // The choice is still the local default up to here; only a path that exists but can't be read
    // as a file becomes a problem.
    const QString shownPath = QDir::toNativeSeparators(iniPath);
    if (!file.isFile() || !file.isReadable()) {
        choice.problem = u"无法读取档案设置文件 %1"_s.arg(shownPath);
        return choice;
    }
    QSettings ini(iniPath, QSettings::IniFormat);
    ini.beginGroup(u"Archive"_s);
    QStringList problems;
    if (ini.status() != QSettings::NoError)
        problems << u"文件格式有误"_s;
    auto value = [&](const QString& key) {
        return iniText(ini, key).trimmed();
    };

    // A misspelt place leaves the choice at Local with a problem, so the checks for a server
    // further down are skipped for it.
    const QString place = value(u"place"_s).toLower();
    if (place == u"shared"_s)
        choice.place = ArchivePlace::Shared;
    else if (!place.isEmpty() && place != u"local"_s)
        problems << withKeyNames(u"{place} 应为 local 或 shared"_s, names);

    SharedArchiveSettings& s = choice.shared;
    s.host = value(u"host"_s);
    s.port = iniNumber(ini, u"port"_s, s.port, 1, 65535, problems, names);
    s.database = value(u"database"_s);
    s.userName = value(u"userName"_s);
    s.timeoutSeconds =
        iniNumber(ini, u"timeoutSeconds"_s, s.timeoutSeconds, 2, 3600, problems, names);
    // A relative caFile counts from the ini's folder, not the working directory: certs/ca.pem
    // beside /home/a/archive.ini becomes /home/a/certs/ca.pem. An absolute one stays as it is.
    if (const QString caFile = value(u"caFile"_s); !caFile.isEmpty())
        s.caFile = QDir::cleanPath(file.absoluteDir().absoluteFilePath(caFile));
    // What the local archive does not need is not required of it.
    if (choice.place == ArchivePlace::Shared) {
        for (const QString& key : {u"host"_s, u"database"_s, u"userName"_s}) {
            if (value(key).isEmpty())
                problems << withKeyNames(u"缺少 {%1}"_s.arg(key), names);
        }
        // The path goes in after withKeyNames, so braces in a folder's name are not taken for a
        // key.
        if (!s.caFile.isEmpty() && !QFileInfo(s.caFile).isFile())
            problems << withKeyNames(u"{caFile} 指向的文件 %1 不存在"_s, names)
                            .arg(QDir::toNativeSeparators(s.caFile));
    }
    // Both texts go in with one arg() call, so a "%2" inside the path is not filled in as a
    // placeholder.
    if (!problems.isEmpty())
        choice.problem = u"档案设置文件 %1 有误：\n%2"_s.arg(shownPath, problems.join(u'\n'));
    return choice;
}

QString saveArchiveChoice(const QString& iniPath, ArchivePlace place,
                          const SharedArchiveSettings& shared) {
    const QFileInfo file(iniPath);
    if (!makeOwnerOnlyFolderFor(iniPath))
        return u"无法建立文件夹 %1"_s.arg(QDir::toNativeSeparators(file.absolutePath()));
    // Owner-only before the first byte: it names the server and the login.
    if (!makeOwnerOnlyFile(iniPath))
        return u"无法写入档案设置文件 %1"_s.arg(QDir::toNativeSeparators(iniPath));
    QSettings ini(iniPath, QSettings::IniFormat);
    ini.beginGroup(u"Archive"_s);
    ini.setValue(u"place"_s, place == ArchivePlace::Shared ? u"shared"_s : u"local"_s);
    ini.setValue(u"host"_s, shared.host.trimmed());
    ini.setValue(u"port"_s, shared.port);
    ini.setValue(u"database"_s, shared.database.trimmed());
    ini.setValue(u"userName"_s, shared.userName.trimmed());
    const QString caFile = shared.caFile.trimmed();
    ini.setValue(u"caFile"_s,
                 caFile.isEmpty() ? QString() : file.absoluteDir().relativeFilePath(caFile));
    ini.setValue(u"timeoutSeconds"_s, shared.timeoutSeconds);
    ini.endGroup();
    // QSettings writes lazily; without this sync the status below would not yet tell of a failed
    // write.
    ini.sync();
    if (ini.status() != QSettings::NoError)
        return u"无法写入档案设置文件 %1"_s.arg(QDir::toNativeSeparators(iniPath));
    return {};
}
