#include "maker/check/DeploymentCheck.h"

#include "mail/MailSettingsFile.h"
#include "mail/PlainAddress.h"
#include "mail/SendMail.h"
#include "mail/SmtpClient.h"
#include "mail/UnEncryptString.h"
#include "maker/check/ShippedCaFile.h"
#include "request/RequestBody.h"
#include "settings/OutsideText.h"
#include "settings/PickLists.h"
#include "settings/SettingsDocument.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryFile>

#include <algorithm>
#include <array>
#include <memory>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

using Mark = CheckLine::Mark;

// Where the maker reads how mail.ini is written: the guide of the maker's kit when the tool runs
// from the kit, the maker's page of the documents otherwise.
QString guideName() {
    const QString kitGuide = u"使用说明.txt"_s;
    const QDir toolFolder(QCoreApplication::applicationDirPath());
    return QFileInfo::exists(toolFolder.filePath(kitGuide)) ? kitGuide : u"docs/maker.md"_s;
}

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

QStringList nonEmptyEntries(pugi::xml_node element) {
    QStringList entries = pickListEntries(element);
    entries.removeAll(QString());
    return entries;
}

QString shortList(const QStringList& names) {
    constexpr qsizetype shown = 5;
    QStringList first;
    for (const QString& name : names.first(qMin(shown, names.size())))
        first << outsideText(name);
    QString text = first.join(u"、"_s);
    if (names.size() > shown)
        text += u" 等 %1 个"_s.arg(names.size());
    return text;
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

class Check {
public:
    Check(const DeploymentCheckOptions& options,
          const std::function<void(const CheckLine&)>& report)
        : m_options(options), m_report(report), m_folder(QDir(options.folder).absolutePath()),
          m_desk(options.keyNames != nullptr) {}

    bool run() {
        if (loadConfig()) {
            checkLists();
            checkCities();
            checkEmptyEntries();
            checkSendDateTime();
        } else {
            skip(u"下拉列表"_s, u"config.xml"_s);
            skip(u"城市"_s, u"config.xml"_s);
            skip(u"sendDateTime"_s, u"config.xml"_s);
        }
        checkFolderWritable();

        const bool settingsUsable = loadMailSettings();
        bool accountUsable = false;
        if (QFileInfo::exists(QDir(m_folder).filePath(u"mail.ini"_s))) {
            accountUsable = decipherAccount();
            checkCaFile();
        } else {
            skip(u"解密"_s, u"mail.ini"_s);
            skip(named(u"{caFile}"_s), u"mail.ini"_s);
        }
        if (!settingsUsable || !accountUsable) {
            skip(u"服务器"_s, settingsUsable ? u"解密"_s : u"mail.ini"_s);
            if (m_options.sendTest)
                skip(u"测试邮件"_s, settingsUsable ? u"解密"_s : u"mail.ini"_s);
        } else if (checkServer()) {
            if (m_options.sendTest)
                sendTestMail();
        } else if (m_options.sendTest) {
            skip(u"测试邮件"_s, u"服务器或登录"_s);
        }
        warn(u"账户"_s,
             m_desk ? u"mail.ini 里的加密只防随便一看：拿到这个文件夹的人都能还原出用户名和授权码"
                      u"（程序自己就要还原它们，密钥也在同一个文件里），所以只用一个专门发送申请"
                      u"的邮箱和可以随时撤销的授权码。"_s
                    : u"mail.ini 里的加密只防随便一看：拿到这个文件夹的人都能还原出用户名和密码"
                      u"（程序自己就要还原它们，key 也在同一个文件里），所以只用一个专门发送申请"
                      u"的邮箱和可以随时撤销的授权码（见 docs/maker.md 的 mail.ini 一节）。"_s);
        return m_passed;
    }

private:
    void pass(const QString& step, const QString& detail) {
        m_report({Mark::Passed, step, detail, {}});
    }
    void fail(const QString& step, const QString& detail, const QString& advice) {
        m_passed = false;
        m_report({Mark::Failed, step, detail, advice});
    }
    void warn(const QString& step, const QString& detail) {
        m_report({Mark::Warning, step, detail, {}});
    }
    void skip(const QString& step, const QString& because) {
        m_report({Mark::Skipped, step, u"未检查：先修正 %1"_s.arg(because), {}});
    }
    QString path(const QString& name) const {
        return QDir::toNativeSeparators(QDir(m_folder).filePath(name));
    }
    // The text with each {key} of mail.ini in the words of whoever reads the lines.
    QString named(const QString& text) const { return withKeyNames(text, m_options.keyNames); }
    // A value of tls alone, as named() names {tls=implicit} in a text.
    QString tlsSetting(MailSettings::Tls tls) const {
        return named(u"{tls=%1}"_s.arg(tlsName(tls)));
    }

    bool loadConfig() {
        try {
            m_config.load(QDir(m_folder).filePath(u"config.xml"_s));
        } catch (const std::exception& error) {
            fail(u"config.xml"_s, QString::fromUtf8(error.what()).replace(u'\n', u' '),
                 m_config.loadFailedOnEncoding()
                     ? u"把文件另存为 UTF-8，或在文件开头的声明里写明它实际保存时所用的编码，"
                       u"例如 <?xml version=\"1.0\" encoding=\"GBK\"?>。"_s
                     : u"把程序的 config.xml 放进该文件夹，并确认它是完整的 XML。"_s);
            return false;
        }
        pass(u"config.xml"_s, u"已读取 %1"_s.arg(path(u"config.xml"_s)));
        return true;
    }

    void checkLists() {
        QStringList problems;
        try {
            const pugi::xml_node comboboxs = requirePickLists(m_config.document());
            for (const std::string_view name : pickList::all) {
                const pugi::xml_node list = findChildElement(comboboxs, name);
                const QLatin1StringView shownName(name.data(), qsizetype(name.size()));
                if (!list)
                    problems << u"缺少 %1"_s.arg(shownName);
                else if (nonEmptyEntries(list).isEmpty())
                    problems << u"%1 没有选项"_s.arg(shownName);
            }
        } catch (const std::exception& error) {
            problems << QString::fromUtf8(error.what());
        }
        if (problems.isEmpty())
            pass(u"下拉列表"_s, u"五个列表都有选项"_s);
        else
            fail(u"下拉列表"_s, problems.join(u"；"_s),
                 u"在 SAMPLE/COMBOBOXS 下补上缺少的元素，items 里用“|”分隔各个选项。"_s);
    }

    void checkCities() {
        const pugi::xml_node regions =
            findChildElement(findPickLists(m_config.document()), pickList::province);
        const QStringList provinces = nonEmptyEntries(regions);
        if (provinces.isEmpty())
            return skip(u"城市"_s, u"CBB_REGION"_s);
        const QHash<QString, QStringList> cities = citiesByProvince(regions);
        QStringList without;
        for (const QString& province : provinces) {
            if (std::ranges::all_of(cities.value(province), &QString::isEmpty))
                without << province;
        }
        if (without.isEmpty())
            pass(u"城市"_s, u"%1 个省份都有城市"_s.arg(provinces.size()));
        else
            fail(
                u"城市"_s, u"这些省份没有城市：%1"_s.arg(shortList(without)),
                m_desk
                    ? u"在“省份”列表里选中这些省份，在右边给每个加上城市，再保存。"_s
                    : u"在 CBB_REGION 下为每个省份加一个元素，parentText 写省份名，items 写城市。"_s);
    }

    // An empty entry ("||", or a "|" at either end) is a blank line in the customer's pick list.
    // A list of nothing but empty entries fails above.
    void checkEmptyEntries() {
        const auto mixed = [](const QStringList& entries) {
            return entries.contains(QString()) && !std::ranges::all_of(entries, &QString::isEmpty);
        };
        const pugi::xml_node lists = findPickLists(m_config.document());
        QStringList where;
        for (const std::string_view name : pickList::all) {
            if (mixed(pickListEntries(findChildElement(lists, name))))
                where << QLatin1StringView(name.data(), qsizetype(name.size()));
        }
        const pugi::xml_node regions = findChildElement(lists, pickList::province);
        const QHash<QString, QStringList> cities = citiesByProvince(regions);
        for (const QString& province : nonEmptyEntries(regions)) {
            if (mixed(cities.value(province)))
                where << u"%1的城市"_s.arg(province);
        }
        if (!where.isEmpty())
            warn(u"空选项"_s, u"这些列表有空选项（“||”，或开头、末尾的“|”），客户的下拉列表里会多出"
                              u"空白的一行：%1"_s.arg(shortList(where)));
    }

    void checkSendDateTime() {
        const QString text = attributeText(m_config.root(), "sendDateTime");
        if (text.isEmpty())
            return pass(u"sendDateTime"_s, u"没有记录，可以立即发送申请"_s);
        const std::optional<QDateTime> stored = parseSendDateTime(text, QLocale());
        const QString advice = u"删除 SAMPLE 的 sendDateTime 属性后再发布。"_s;
        if (!stored)
            return fail(u"sendDateTime"_s, u"“%1”不是可以读取的时间"_s.arg(outsideText(text)),
                        advice);
        if (*stored > m_options.now)
            return fail(u"sendDateTime"_s,
                        u"“%1”晚于现在：写入它的电脑时钟不准，五分钟的间隔无法正常计算"_s.arg(
                            outsideText(text)),
                        advice);
        // The program keeps the time of its last send in its own config.xml: shipped with it,
        // the time of a send on this computer goes to every customer.
        warn(u"sendDateTime"_s,
             u"config.xml 里记着上次发送的时间 %1，发布出去每位客户的程序都会带着它，第一次发送要"
             u"从这个时间算五分钟的间隔。发布前删除 SAMPLE 的 sendDateTime 属性。"_s.arg(
                 outsideText(text)));
    }

    void checkFolderWritable() {
        const QString advice = u"程序每次发送申请后都要在自己的文件夹里保存 config.xml：请放在用户"
                               u"可写的文件夹（不要放在 Program Files 下）。"_s;
        QTemporaryFile probe(QDir(m_folder).filePath(u".sample-request-check-XXXXXX"_s));
        if (!probe.open())
            return fail(u"文件夹可写"_s,
                        u"无法在 %1 中写入文件：%2"_s.arg(QDir::toNativeSeparators(m_folder),
                                                          probe.errorString()),
                        advice);
        const QFileInfo config(QDir(m_folder).filePath(u"config.xml"_s));
        if (config.exists() && !config.isWritable())
            return fail(u"文件夹可写"_s, u"config.xml 是只读文件"_s, advice);
        pass(u"文件夹可写"_s, QDir::toNativeSeparators(m_folder));
    }

    bool loadMailSettings() {
        const MailSettingsLoad load = ::loadMailSettings(m_folder, m_options.keyNames);
        m_settings = load.settings;
        if (!load.problem.isEmpty()) {
            fail(u"mail.ini"_s, QString(load.problem).replace(u'\n', u' '),
                 m_desk ? u"在“邮件账户”里填好上面列出的各项，再保存。"_s
                        : u"改正上面列出的各项；各项的写法见 %1 的 mail.ini 一节（userName、"
                          u"password、senderAddress 用 sample-request-encipher 加密）。"_s.arg(
                              guideName()));
            return false;
        }
        pass(u"mail.ini"_s, u"设置齐全：服务器 %1:%2，%3"_s.arg(m_settings.host)
                                .arg(m_settings.port)
                                .arg(tlsSetting(m_settings.tls)));
        checkRecipientShown();
        if (m_settings.tls == MailSettings::Tls::None)
            warn(tlsSetting(MailSettings::Tls::None),
                 u"用户名和密码将以明文在网络上传输，路上的任何人都能读到。只在"
                 u"可信的内部网络里这样设置。"_s);
        return true;
    }

    // The window tells the customer where the request goes, in its header and its footer.
    void checkRecipientShown() {
        if (!m_options.linesCuttingMailbox)
            return;
        const QStringList cut = m_options.linesCuttingMailbox(m_settings.recipientAddress);
        if (cut.isEmpty())
            return;
        QStringList lines;
        for (const QString& line : cut)
            lines << u"“%1”"_s.arg(line);
        warn(named(u"{recipientAddress}"_s),
             u"“%1”太长，窗口里%2后面显示不下，地址会被截断，客户看不全申请发到哪里。换一个短些"
             u"的收件地址。"_s.arg(outsideText(m_settings.recipientAddress), lines.join(u"和"_s)));
    }

    // Deciphers the three account values. A wrong key still gives characters, just not ones a
    // user name, a password or an address is made of.
    bool decipherAccount() {
        if (m_settings.key.isEmpty()) {
            skip(u"解密"_s, named(u"mail.ini 的 {key}"_s));
            return false;
        }
        struct Value {
            const char* name;
            const QString& enciphered;
            QString& plain;
            bool address;
        };
        const std::array<Value, 3> values{{
            {"userName", m_settings.userName, m_envelope.userName, false},
            {"password", m_settings.password, m_envelope.password, false},
            {"senderAddress", m_settings.senderAddress, m_envelope.from, true},
        }};
        QStringList problems;
        for (const Value& value : values) {
            try {
                value.plain = UnEncryptString(value.enciphered, m_settings.key);
            } catch (const std::exception&) {
                problems << named(u"{%1} 无法解密（不是加密后的十六进制文字）"_s.arg(
                    QLatin1StringView(value.name)));
                continue;
            }
            const bool printable = std::all_of(value.plain.begin(), value.plain.end(), [](QChar c) {
                return c.unicode() >= 0x20 && c.unicode() < 0x7F;
            });
            // The mail's From carries the address as it stands: it is held to the rule of one plain
            // address (mail/PlainAddress.h), as the desk holds it when it writes mail.ini.
            const bool looksRight =
                value.address ? isPlainAddress(value.plain) : printable && !value.plain.isEmpty();
            if (!looksRight)
                problems << named(u"{%1} 解密后不像%2，{key} 可能不对"_s.arg(
                    QLatin1StringView(value.name), value.address ? u"邮件地址"_s : u"账户信息"_s));
        }
        m_envelope.to = m_settings.recipientAddress;
        if (!problems.isEmpty()) {
            fail(
                u"解密"_s, problems.join(u"；"_s),
                m_desk
                    ? u"在“邮件账户”里重新填写这几项，再保存：保存时用新的密钥重新加密。"_s
                    : u"用 sample-request-encipher --key 和 mail.ini 里相同的 key 重新加密这几项。"_s);
            return false;
        }
        pass(u"解密"_s, named(u"{userName}、{password}、{senderAddress} 都能用 {key} 解密"_s));
        return true;
    }

    void checkCaFile() {
        const QString step = named(u"{caFile}"_s);
        if (m_settings.caFile.isEmpty())
            return pass(step, u"未设置：只信任系统的根证书"_s);
        const ShippedCaFile caFile = readShippedCaFile(m_folder, m_settings.caFile);
        if (!caFile.problem.isEmpty())
            return fail(step, caFile.problem, named(caFile.advice));
        pass(step, u"%1 含 %2 个证书"_s.arg(QDir::toNativeSeparators(m_settings.caFile))
                       .arg(caFile.certificates));
    }

    // What the server said when open() failed, before any login.
    QString openingReply(const SmtpClient& client) const {
        return replyBeforeLogin(client.lastReply(),
                                {m_envelope.userName, m_envelope.password, m_envelope.from});
    }

    // Connects and logs in as SendMail does, then resets and quits without sending.
    bool checkServer() {
        const QString where = u"%1:%2"_s.arg(m_settings.host).arg(m_settings.port);
        m_report(
            {Mark::Progress,
             u"服务器"_s,
             u"正在连接 %1（每一步最多等待 %2 秒）"_s.arg(where).arg(m_settings.timeoutSeconds),
             {}});
        SmtpClient client;
        const bool opened =
            runSmtpStep(client, [&] { client.open(SmtpClient::optionsFor(m_settings)); });
        if (!opened) {
            reportOpenFailure(client, where);
            runSmtpStep(client, [&] { client.quit(); });
            skip(u"登录"_s, u"服务器"_s);
            return false;
        }
        QString security = named(u"未加密（{tls=none}）"_s);
        if (client.encrypted())
            security = u"已加密，证书已验证"_s;
        else if (m_settings.tls == MailSettings::Tls::Auto)
            security = named(u"未加密：服务器不提供 STARTTLS（{tls=auto}）"_s);
        pass(u"服务器"_s, u"已连接 %1，%2"_s.arg(where, security));

        const bool verified = runSmtpStep(client, [&] { client.verify(m_envelope); });
        const SmtpClient::Error error = client.error();
        const QString code = replyCode(client.lastReply());
        runSmtpStep(client, [&] { client.quit(); });
        if (!verified) {
            if (error == SmtpClient::Error::AuthRefused)
                fail(u"登录"_s, u"服务器拒绝了登录（%1）"_s.arg(code),
                     m_desk ? u"检查用户名和授权码，以及邮箱是否开启了 SMTP 服务；有的服务商要用"
                              u"授权码代替密码。"_s
                            : u"检查 userName 和 password（用 key 重新加密），以及邮箱是否开启了 "
                              u"SMTP 服务；有的服务商要用授权码代替密码。"_s);
            else if (error == SmtpClient::Error::Rejected)
                fail(u"登录"_s, u"登录时出错（%1，%2）"_s.arg(errorName(error), code),
                     u"稍后重试；如果一再出现，把这一行发给邮件服务商。"_s);
            else
                fail(u"登录"_s, u"登录时出错（%1）"_s.arg(errorName(error)),
                     u"稍后重试；如果一再出现，把这一行发给邮件服务商。"_s);
            return false;
        }
        // With --send-test a mail goes out next, over a connection of its own: its line says so.
        const QString closed =
            m_options.sendTest ? u"已 RSET 并 QUIT"_s : u"已 RSET 并 QUIT，没有发送邮件"_s;
        if (client.loggedIn())
            pass(u"登录"_s, u"AUTH LOGIN 通过；"_s + closed);
        else
            pass(u"登录"_s, u"没有登录（服务器在这个连接上不提供 AUTH LOGIN），申请将不登录直接"
                            u"发送；"_s +
                                closed);
        return true;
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
            return fail(step, u"无法连接到 %1"_s.arg(where),
                        named(u"检查 {host}、{port}、网络和防火墙（STARTTLS 通常用 587 或 25 端口，"
                              u"{tls=implicit} 通常用 465）。"_s));
        case SmtpClient::Error::Timeout:
            return fail(step, u"%1 在 %2 秒内没有回应"_s.arg(where).arg(m_settings.timeoutSeconds),
                        named(u"检查 {host} 和 {port} 以及 {tls} 是否与端口相配，或加大 "
                              u"{timeoutSeconds}。"_s));
        case SmtpClient::Error::Greeting:
            return fail(step, u"服务器的问候不是 220：%1"_s.arg(openingReply(client)),
                        u"服务器暂时不接受连接，或这不是 SMTP 端口。"_s);
        case SmtpClient::Error::Hello:
            return fail(step, u"服务器拒绝了 EHLO 和 HELO：%1"_s.arg(openingReply(client)),
                        u"把这一行发给邮件服务商。"_s);
        case SmtpClient::Error::TlsUnavailable:
            return fail(step, named(u"服务器不提供 STARTTLS，而 mail.ini 要求 {tls=starttls}"_s),
                        named(u"改用服务商的加密端口（{tls=implicit}，通常 465）；只在可信的内部"
                              u"网络里才用 {tls=none}。"_s));
        case SmtpClient::Error::Tls:
            return fail(
                step, u"TLS 加密失败：服务器证书无法验证，或握手被拒绝"_s,
                named(u"服务器的证书应由受信任的机构签发，且与 {host} 相符；自签名证书请用 "
                      u"{caFile} 指向它的 PEM 文件。{tls=implicit} 只用于 465 这类加密端口。"_s));
        default:
            return fail(step, u"%1：%2"_s.arg(errorName(client.error()), openingReply(client)),
                        named(u"检查 {port} 与 {tls} 是否相配（465 端口用 {tls=implicit}），或稍后"
                              u"重试。"_s));
        }
    }

    void sendTestMail() {
        OutgoingMail mail = composeRequestMail(exampleRequest());
        mail.markedAsTest = true; // kept out of the collected table of requests
        const QString subject = mail.subject;
        QStringList shown;
        bool sent = false;
        try {
            sent = SendMail(m_settings, mail, [&](const QString& message) { shown << message; });
        } catch (const std::exception& error) {
            shown << QString::fromUtf8(error.what());
        }
        if (sent)
            pass(u"测试邮件"_s,
                 u"已发送到 %1，主题“%2”"_s.arg(m_settings.recipientAddress, subject));
        else
            fail(u"测试邮件"_s, shown.join(u' '),
                 named(u"服务器接受了登录却拒绝了邮件：检查 {senderAddress} 是否是登录账户的地址，"
                       u"{recipientAddress} 是否正确。"_s));
    }

    const DeploymentCheckOptions& m_options;
    const std::function<void(const CheckLine&)>& m_report;
    const QString m_folder;
    const bool m_desk; // the lines speak of the desk's form, not of mail.ini's keys
    SettingsDocument m_config;
    MailSettings m_settings;
    SmtpClient::Envelope m_envelope;
    bool m_passed = true;
};

} // namespace

bool checkDeployment(const DeploymentCheckOptions& options,
                     const std::function<void(const CheckLine&)>& report) {
    return Check(options, report).run();
}
