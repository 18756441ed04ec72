#include "maker/server/SharedArchiveUrl.h"

#include "settings/OutsideText.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <QUrlQuery>

using namespace Qt::StringLiterals;

namespace {

constexpr QStringView schemes[] = {u"postgresql://", u"postgres://"};

// The user part, as written: what stands before the last '@' of the authority.
QStringView userPart(QStringView text) {
    // Works on the raw text rather than a QUrl, so the check for a password does not depend on the
    // address being well formed.
    for (QStringView scheme : schemes) {
        if (text.startsWith(scheme, Qt::CaseInsensitive)) {
            text = text.mid(scheme.size());
            break;
        }
    }
    qsizetype end = 0;
    // The authority ends at the first of these, so an '@' in the path or a parameter is not taken
    // for the end of the user part.
    while (end < text.size() && text[end] != u'/' && text[end] != u'?' && text[end] != u'#')
        ++end;
    const QStringView authority = text.left(end);
    // For "u:p@q@host" the last '@' gives "u:p@q". Without an '@' the result is empty, so the
    // colon of "host:5432" does not pass for a password.
    const qsizetype at = authority.lastIndexOf(u'@');
    return at < 0 ? QStringView() : authority.left(at);
}

} // namespace

bool isSharedArchiveUrl(QStringView text) {
    for (QStringView scheme : schemes) {
        if (text.trimmed().startsWith(scheme, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

SharedArchiveUrl parseSharedArchiveUrl(const QString& text, const QString& workingDir) {
    SharedArchiveUrl parsed;
    const QString trimmed = text.trimmed();
    if (!isSharedArchiveUrl(trimmed)) {
        parsed.problem = u"共享档案的地址应以 postgresql:// 开头"_s;
        return parsed;
    }
    // Before anything else, and without repeating the text: it holds the password.
    if (userPart(trimmed).contains(u':')) {
        parsed.problem =
            u"共享档案的地址里不能写密码：命令行会被本机的其他程序看到。请去掉"
            u"“:密码”，密码从环境变量 %1 或系统的凭据存储中取得，或在终端上输入。"_s.arg(
                QLatin1StringView(sharedArchivePasswordVariable));
        return parsed;
    }
    const QUrl url(trimmed, QUrl::StrictMode);
    const QUrlQuery query(url);
    // Looked through before the validity check, because that message repeats the address. The keys
    // are compared decoded, so "pass%77ord" is refused as well.
    for (const auto& [key, value] : query.queryItems(QUrl::FullyDecoded)) {
        if (key == u"password"_s) {
            parsed.problem =
                u"共享档案的地址里不能写密码（password=）：命令行会被本机的其他程序"
                u"看到。密码从环境变量 %1 或系统的凭据存储中取得，或在终端上输入。"_s.arg(
                    QLatin1StringView(sharedArchivePasswordVariable));
            return parsed;
        }
    }
    if (!url.isValid() || url.host().isEmpty()) {
        parsed.problem = u"共享档案的地址 %1 写得不对，应如 "
                         u"postgresql://用户名@服务器:5432/数据库"_s.arg(outsideText(trimmed));
        return parsed;
    }

    QStringList problems;
    SharedArchiveSettings& s = parsed.settings;
    s.host = url.host(QUrl::FullyDecoded);
    // An address without a port keeps the default 5432. QUrl itself rejects numbers above 65535,
    // which leaves 0 to catch here.
    s.port = url.port(s.port);
    if (s.port < 1)
        problems << u"端口应为 1 到 65535 之间的整数"_s;
    s.userName = url.userName(QUrl::FullyDecoded);
    if (s.userName.isEmpty())
        problems << u"缺少用户名（postgresql://用户名@服务器/数据库）"_s;
    // The path is "/samples", so the first character is dropped. A further '/' would make it more
    // than one name and is refused like a missing one.
    s.database = url.path(QUrl::FullyDecoded).mid(1);
    if (s.database.isEmpty() || s.database.contains(u'/'))
        problems << u"缺少数据库的名称（postgresql://用户名@服务器/数据库）"_s;

    for (const auto& [key, value] : query.queryItems(QUrl::FullyDecoded)) {
        if (key == u"sslrootcert"_s) {
            // An empty value resolves to the working directory itself, which is no file, so it
            // ends as a problem rather than as the system's roots.
            s.caFile = QDir::cleanPath(QDir(workingDir).absoluteFilePath(value));
            if (!QFileInfo(s.caFile).isFile())
                problems << u"根证书文件 %1 不存在"_s.arg(QDir::toNativeSeparators(s.caFile));
        } else if (key == u"connect_timeout"_s) {
            bool ok = false;
            const int seconds = value.toInt(&ok);
            // The same range as timeoutSeconds in archive.ini, so a value taken here can also be
            // saved and loaded there.
            if (ok && seconds >= 2 && seconds <= 3600)
                s.timeoutSeconds = seconds;
            else
                problems << u"connect_timeout 应为 2 到 3600 之间的秒数"_s;
        } else if (key == u"sslmode"_s) {
            // The settings have no field for the mode, so the right value is accepted and nothing
            // is stored.
            if (value != u"verify-full"_s)
                problems << u"共享档案只经核实了服务器证书和名称的加密连接传送，sslmode 只能是 "
                            u"verify-full"_s;
        } else {
            problems << u"不认识参数 %1（可用的有 sslrootcert、connect_timeout、sslmode）"_s.arg(
                key);
        }
    }
    if (!problems.isEmpty())
        parsed.problem =
            u"共享档案的地址 %1 有误：\n%2"_s.arg(outsideText(trimmed), problems.join(u'\n'));
    return parsed;
}

QString sharedArchiveUrl(const SharedArchiveSettings& settings) {
    QUrl url;
    url.setScheme(u"postgresql"_s);
    // DecodedMode takes the name literally and encodes what would break the address: "a@b" is
    // written as "a%40b".
    url.setUserName(settings.userName, QUrl::DecodedMode);
    url.setHost(settings.host);
    url.setPort(settings.port);
    url.setPath(u'/' + settings.database, QUrl::DecodedMode);
    QUrlQuery query;
    // The query takes its values as already encoded: a '%' of the path stays one.
    if (!settings.caFile.isEmpty())
        query.addQueryItem(u"sslrootcert"_s, QString(settings.caFile).replace(u'%', u"%25"_s));
    query.addQueryItem(u"connect_timeout"_s, QString::number(settings.timeoutSeconds));
    url.setQuery(query);
    return url.toString(QUrl::FullyEncoded);
}
