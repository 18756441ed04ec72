/*
 * Sorts libpq's free-text report into a ServerFailure by searching it for known phrases, and
 * writes the Chinese message that goes with it. connectionProblem does this for failed attempts;
 * lostConnection serves a connection that had worked and needs no sorting. Both append the bounded
 * report after their own words, and host, user and database names pass through outsideText before
 * they are shown.
 */
#include "maker/server/ServerFailure.h"

#include "maker/server/SharedArchiveSettings.h"
#include "settings/OutsideText.h"

#include <QDir>

using namespace Qt::StringLiterals;

namespace {

// The first that matches: a name mismatch is reported beside a verification failure, and a
// refused login before the host it came from.
struct Sign {
    // In lower case, as failureIn searches a lowered copy of the report.
    QStringView words;
    ServerFailure failure;
};

// Order decides where a report holds several phrases. 'role "anna" does not exist' meets the role
// entry first and counts as a refused login, while 'database "x" does not exist' passes it and
// becomes DatabaseMissing.
constexpr Sign signs[] = {
    {u"does not match host name", ServerFailure::NameMismatch},
    {u"certificate verify failed", ServerFailure::CertificateUntrusted},
    {u"root certificate file", ServerFailure::CertificateUntrusted},
    {u"self-signed certificate", ServerFailure::CertificateUntrusted},
    {u"unable to get local issuer certificate", ServerFailure::CertificateUntrusted},
    {u"does not support ssl", ServerFailure::TlsRefused},
    {u"password authentication failed", ServerFailure::LoginRefused},
    {u"no password supplied", ServerFailure::LoginRefused},
    {u"no pg_hba.conf entry", ServerFailure::LoginRefused},
    {u"is not permitted to log in", ServerFailure::LoginRefused},
    {u"permission denied for database", ServerFailure::LoginRefused},
    {u"role \"", ServerFailure::LoginRefused},
    {u"does not exist", ServerFailure::DatabaseMissing},
    {u"connection refused", ServerFailure::Unreachable},
    {u"timeout expired", ServerFailure::Unreachable},
    {u"could not translate host name", ServerFailure::Unreachable},
    {u"no route to host", ServerFailure::Unreachable},
    {u"network is unreachable", ServerFailure::Unreachable},
    {u"connection timed out", ServerFailure::Unreachable},
    {u"could not connect to server", ServerFailure::Unreachable},
};

ServerFailure failureIn(const QString& report) {
    const QString lower = report.toLower();
    for (const Sign& sign : signs) {
        if (lower.contains(sign.words))
            return sign.failure;
    }
    // A report without a known phrase, such as one in another language, gets the general message
    // with its own words below.
    return ServerFailure::Other;
}

// The server's and libpq's own words, after ours: a few lines, each bounded, controls visible.
QString withReport(const QString& message, const QString& report) {
    const QString words = shownLines(report.trimmed(), 4, 240);
    return words.isEmpty() ? message : message + u"\n详情："_s + words;
}

} // namespace

ServerProblem connectionProblem(const SharedArchiveSettings& settings, const QString& report) {
    const QString server = u"%1:%2"_s.arg(outsideText(settings.host)).arg(settings.port);
    const QString user = outsideText(settings.userName);
    const ServerFailure failure = failureIn(report);
    QString message;
    switch (failure) {
    case ServerFailure::Unreachable:
        message = u"连不上共享档案的服务器 %1：服务器没有应答。请检查服务器的地址和端口，"
                  u"以及这台电脑能否连到它。"_s.arg(server);
        break;
    case ServerFailure::CertificateUntrusted:
        // The advice depends on whose roots were used: the system's when caFile is empty, else the
        // given file, which the message names.
        message = (settings.caFile.isEmpty()
                       ? u"共享档案的服务器 %1 的证书不受信任：系统信任的根证书都没有签发它。"
                         u"请向管理员要服务器的根证书，填到“根证书文件”。"_s.arg(server)
                       : u"共享档案的服务器 %1 的证书不受信任：根证书文件 %2 没有签发它。"
                         u"请向管理员要服务器的根证书。"_s.arg(
                             server, QDir::toNativeSeparators(settings.caFile)));
        break;
    case ServerFailure::NameMismatch:
        message = u"共享档案的服务器证书不是给 %1 的：请按证书上的名称填写服务器的地址，"
                  u"或请管理员换一张证书。"_s.arg(outsideText(settings.host));
        break;
    case ServerFailure::LoginRefused:
        // One arg() call puts both in at once, so a "%2" inside the server's text is not taken for
        // the user's place.
        message = u"共享档案的服务器 %1 拒绝了用户 %2 的登录：用户名或密码不对，"
                  u"或该用户不能从这台电脑登录。"_s.arg(server, user);
        break;
    case ServerFailure::DatabaseMissing:
        message = u"共享档案的服务器 %1 上没有数据库 %2：请检查数据库的名称。"_s.arg(
            server, outsideText(settings.database));
        break;
    case ServerFailure::TlsRefused:
        message = u"共享档案的服务器 %1 不接受加密连接：档案只经加密连接传送。请管理员在服务器上"
                  u"打开 TLS（ssl = on）。"_s.arg(server);
        break;
    // failureIn returns neither None nor Lost; they stand here so that the switch names every
    // value.
    case ServerFailure::None:
    case ServerFailure::Lost:
    case ServerFailure::Other:
        message = u"连不上共享档案的服务器 %1。"_s.arg(server);
        break;
    }
    // The report is joined on after the arg() calls, so a percent sign in it stays as written.
    return {failure, withReport(message, report)};
}

ServerProblem lostConnection(const SharedArchiveSettings& settings, const QString& report) {
    const QString server = u"%1:%2"_s.arg(outsideText(settings.host)).arg(settings.port);
    return {ServerFailure::Lost,
            withReport(u"与共享档案的服务器 %1 的连接断了。"_s.arg(server), report)};
}
