#include "maker/check/ServerCheck.h"

#include "mail/SendMail.h"
#include "maker/check/CheckReport.h"
#include "request/RequestBody.h"

#include <QStringList>

#include <algorithm>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// A filled-in form as a customer would send it; the company and the applicant make the subject
// "样品申请-测试-测试".
RequestTexts exampleRequest() {
    return {
        .cbb_Model = u"示例型号"_s,
        .edt_ModelNode = u"测试邮件，请勿处理"_s,
        .edt_Count = u"1"_s,
        .cbb_Purpose = u"研发"_s,
        .edt_PrjectName = u"部署检查"_s,
        .mmo_Brief = u"这是 sample-request-check 发出的测试申请，\r\n用来确认邮件设置可用。"_s,
        .edt_Dur = u"1"_s,
        .edt_Dosage = u"0"_s,
        .edt_Company = u"测试"_s,
        .edt_MainBusiness = u"测试"_s,
        .cbb_Person = u"其他"_s,
        .cbb_Region1 = u"北京市"_s,
        .cbb_Region2 = u"北京市"_s,
        .edt__Region3 = u"东城区"_s,
        .edt_CompanyAddress = u"测试地址"_s,
        .edt_CompanyPhone = u"010-00000000"_s,
        .edt_CompanyEMail = u"test@example.com"_s,
        .edt_CompanyWeb = u"www.example.com"_s,
        .edt_Proposer = u"测试"_s,
        .cbb_Duty = u"测试"_s,
        .edt_Phone = u"00000000000"_s,
        .edt_EMail = u"test@example.com"_s,
        .edt_Address = u"测试地址"_s,
        .mmo_OtherInfo = u"无"_s,
    };
}

// The server's words, for the steps before the login alone (greeting, EHLO, STARTTLS): the
// server has not been sent the account by then. What keeps the account out of the report from
// AUTH on is that only replyCode is shown there. The account's texts are masked here all the
// same, as they stand and in base64, should a server know one anyway; no mask catches every
// encoding, so this is no way to show a later reply.
QString replyBeforeLogin(const QByteArray& reply, const QStringList& secrets) {
    QString text = QString::fromUtf8(reply).simplified();
    for (const QString& secret : secrets) {
        if (secret.isEmpty())
            continue;
        text.replace(secret, u"***"_s, Qt::CaseInsensitive);
        text.replace(QString::fromLatin1(secret.toUtf8().toBase64()), u"***"_s);
    }
    constexpr qsizetype longest = 300;
    if (text.size() > longest)
        text = text.first(longest) + u"…"_s;
    return text.isEmpty() ? u"（无回应）"_s : text;
}

// The code of a reply alone. From AUTH on, a server's words may repeat the account (a refusal
// naming the user, the password echoed split over lines, in base64, hex or percent-encoding),
// and no filter knows every encoding: so nothing the server says then is shown.
QString replyCode(const QByteArray& reply) {
    const QByteArray code = reply.first(qMin<qsizetype>(3, reply.size()));
    const bool digits = code.size() == 3 && std::all_of(code.begin(), code.end(), [](char c) {
                            return c >= '0' && c <= '9';
                        });
    return digits ? u"回应码 %1"_s.arg(QString::fromLatin1(code)) : u"没有回应码"_s;
}

class ServerCheck {
public:
    ServerCheck(CheckReport& report, const MailSettings& settings,
                const SmtpClient::Envelope& envelope)
        : m_report(report), m_settings(settings), m_envelope(envelope) {}

    // Connects and logs in as SendMail does, then resets and quits without sending.
    bool run() {
        const QString where = u"%1:%2"_s.arg(m_settings.host).arg(m_settings.port);
        m_report.progress(u"服务器"_s, u"正在连接 %1（每一步最多等待 %2 秒）"_s.arg(where).arg(
                                           m_settings.timeoutSeconds));
        SmtpClient client;
        const bool opened =
            runSmtpStep(client, [&] { client.open(SmtpClient::optionsFor(m_settings)); });
        if (!opened) {
            reportOpenFailure(client, where);
            runSmtpStep(client, [&] { client.quit(); });
            m_report.skip(u"登录"_s, u"服务器"_s);
            return false;
        }
        QString security = m_report.named(u"未加密（{tls=none}）"_s);
        if (client.encrypted())
            security = u"已加密，证书已验证"_s;
        else if (m_settings.tls == MailSettings::Tls::Auto)
            security = m_report.named(u"未加密：服务器不提供 STARTTLS（{tls=auto}）"_s);
        m_report.pass(u"服务器"_s, u"已连接 %1，%2"_s.arg(where, security));

        const bool verified = runSmtpStep(client, [&] { client.verify(m_envelope); });
        const SmtpClient::Error error = client.error();
        const QString code = replyCode(client.lastReply());
        runSmtpStep(client, [&] { client.quit(); });
        if (!verified) {
            if (error == SmtpClient::Error::AuthRefused)
                m_report.fail(
                    u"登录"_s, u"服务器拒绝了登录（%1）"_s.arg(code),
                    m_report.forDesk()
                        ? u"检查用户名和授权码，以及邮箱是否开启了 SMTP 服务；有的服务商要用"
                          u"授权码代替密码。"_s
                        : u"检查 userName 和 password（用 key 重新加密），以及邮箱是否开启了 "
                          u"SMTP 服务；有的服务商要用授权码代替密码。"_s);
            else if (error == SmtpClient::Error::Rejected)
                m_report.fail(u"登录"_s, u"登录时出错（%1，%2）"_s.arg(errorName(error), code),
                              u"稍后重试；如果一再出现，把这一行发给邮件服务商。"_s);
            else
                m_report.fail(u"登录"_s, u"登录时出错（%1）"_s.arg(errorName(error)),
                              u"稍后重试；如果一再出现，把这一行发给邮件服务商。"_s);
            return false;
        }
        // With --send-test a mail goes out next, over a connection of its own: its line says so.
        const QString closed =
            m_report.options().sendTest ? u"已 RSET 并 QUIT"_s : u"已 RSET 并 QUIT，没有发送邮件"_s;
        if (client.loggedIn())
            m_report.pass(u"登录"_s, u"AUTH LOGIN 通过；"_s + closed);
        else
            m_report.pass(u"登录"_s,
                          u"没有登录（服务器在这个连接上不提供 AUTH LOGIN），申请将不登录直接"
                          u"发送；"_s +
                              closed);
        return true;
    }

private:
    // What the server said when open() failed, before any login.
    QString openingReply(const SmtpClient& client) const {
        return replyBeforeLogin(client.lastReply(),
                                {m_envelope.userName, m_envelope.password, m_envelope.from});
    }

    static QString errorName(SmtpClient::Error error) {
        switch (error) {
        case SmtpClient::Error::Timeout:
            return u"服务器没有回应"_s;
        case SmtpClient::Error::Protocol:
            return u"服务器的回应不是 SMTP"_s;
        case SmtpClient::Error::Disconnected:
            return u"服务器断开了连接"_s;
        case SmtpClient::Error::Rejected:
            return u"服务器拒绝了命令"_s;
        default:
            return u"会话出错"_s;
        }
    }

    void reportOpenFailure(const SmtpClient& client, const QString& where) {
        const QString step = u"服务器"_s;
        switch (client.error()) {
        case SmtpClient::Error::Connect:
            return m_report.fail(
                step, u"无法连接到 %1"_s.arg(where),
                m_report.named(
                    u"检查 {host}、{port}、网络和防火墙（STARTTLS 通常用 587 或 25 端口，"
                    u"{tls=implicit} 通常用 465）。"_s));
        case SmtpClient::Error::Timeout:
            return m_report.fail(
                step, u"%1 在 %2 秒内没有回应"_s.arg(where).arg(m_settings.timeoutSeconds),
                m_report.named(u"检查 {host} 和 {port} 以及 {tls} 是否与端口相配，或加大 "
                               u"{timeoutSeconds}。"_s));
        case SmtpClient::Error::Greeting:
            return m_report.fail(step, u"服务器的问候不是 220：%1"_s.arg(openingReply(client)),
                                 u"服务器暂时不接受连接，或这不是 SMTP 端口。"_s);
        case SmtpClient::Error::Hello:
            return m_report.fail(step, u"服务器拒绝了 EHLO 和 HELO：%1"_s.arg(openingReply(client)),
                                 u"把这一行发给邮件服务商。"_s);
        case SmtpClient::Error::TlsUnavailable:
            return m_report.fail(
                step, m_report.named(u"服务器不提供 STARTTLS，而 mail.ini 要求 {tls=starttls}"_s),
                m_report.named(u"改用服务商的加密端口（{tls=implicit}，通常 465）；只在可信的内部"
                               u"网络里才用 {tls=none}。"_s));
        case SmtpClient::Error::Tls:
            return m_report.fail(
                step, u"TLS 加密失败：服务器证书无法验证，或握手被拒绝"_s,
                m_report.named(
                    u"服务器的证书应由受信任的机构签发，且与 {host} 相符；自签名证书请用 "
                    u"{caFile} 指向它的 PEM 文件。{tls=implicit} 只用于 465 这类加密端口。"_s));
        default:
            return m_report.fail(
                step, u"%1：%2"_s.arg(errorName(client.error()), openingReply(client)),
                m_report.named(u"检查 {port} 与 {tls} 是否相配（465 端口用 {tls=implicit}），或稍后"
                               u"重试。"_s));
        }
    }

    CheckReport& m_report;
    const MailSettings& m_settings;
    const SmtpClient::Envelope& m_envelope;
};

} // namespace

bool checkServer(CheckReport& report, const MailSettings& settings,
                 const SmtpClient::Envelope& envelope) {
    return ServerCheck(report, settings, envelope).run();
}

void sendTestMail(CheckReport& report, const MailSettings& settings) {
    OutgoingMail mail = composeRequestMail(exampleRequest());
    mail.markedAsTest = true; // kept out of the collected table of requests
    const QString subject = mail.subject;
    QStringList shown;
    bool sent = false;
    try {
        sent = SendMail(settings, mail, [&](const QString& message) { shown << message; });
    } catch (const std::exception& error) {
        shown << QString::fromUtf8(error.what());
    }
    if (sent)
        report.pass(u"测试邮件"_s,
                    u"已发送到 %1，主题“%2”"_s.arg(settings.recipientAddress, subject));
    else
        report.fail(u"测试邮件"_s, shown.join(u' '),
                    report.named(
                        u"服务器接受了登录却拒绝了邮件：检查 {senderAddress} 是否是登录账户的地址，"
                        u"{recipientAddress} 是否正确。"_s));
}
