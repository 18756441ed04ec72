/*
 * Reads mail.ini, deciphers the account with the key from the same file and looks at the
 * certificate file, reporting on each. The results gather in one MailIniFindings: the settings as
 * read, an envelope with the plain account values, and two flags by which the caller decides
 * whether to go on to the server. Loading must come first, because the later steps read the
 * settings it stores. They run even after it has reported a problem, as long as the file exists.
 */
#include "maker/check/MailIniCheck.h"

#include "mail/MailSettingsFile.h"
#include "mail/PlainAddress.h"
#include "mail/UnEncryptString.h"
#include "maker/check/CheckReport.h"
#include "maker/check/ShippedCaFile.h"
#include "settings/OutsideText.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// Where the maker reads how mail.ini is written: the guide of the maker's kit when the tool runs
// from the kit, the maker's page of the documents otherwise.
QString guideName() {
    // Looked for beside the executable, not in the working directory, so the answer does not
    // depend on where the tool is started from.
    const QString kitGuide = u"使用说明.txt"_s;
    const QDir toolFolder(QCoreApplication::applicationDirPath());
    return QFileInfo::exists(toolFolder.filePath(kitGuide)) ? kitGuide : u"docs/maker.md"_s;
}

class MailIniCheck {
public:
    explicit MailIniCheck(CheckReport& report) : m_report(report) {}

    MailIniFindings run() {
        m_found.settingsUsable = loadMailSettings();
        // Asks for the file itself, not for settingsUsable: a mail.ini with some wrong values
        // still has its account and certificate file checked, while a missing one leaves nothing
        // to look at.
        if (QFileInfo::exists(QDir(m_report.folder()).filePath(u"mail.ini"_s))) {
            m_found.accountUsable = decipherAccount();
            checkCaFile();
        } else {
            m_report.skip(u"解密"_s, u"mail.ini"_s);
            m_report.skip(m_report.named(u"{caFile}"_s), u"mail.ini"_s);
        }
        return m_found;
    }

private:
    bool loadMailSettings() {
        // The leading :: picks the free function; without it the name would find this member,
        // which takes no arguments.
        const MailSettingsLoad load =
            ::loadMailSettings(m_report.folder(), m_report.options().keyNames);
        // Stored before the problem is looked at, since decipherAccount() and checkCaFile() work
        // with whatever was read, even when this returns false.
        m_found.settings = load.settings;
        if (!load.problem.isEmpty()) {
            m_report.fail(
                u"mail.ini"_s, QString(load.problem).replace(u'\n', u' '),
                m_report.forDesk()
                    ? u"在“邮件账户”里填好上面列出的各项，再保存。"_s
                    : u"改正上面列出的各项；各项的写法见 %1 的 mail.ini 一节（userName、"
                      u"password、senderAddress 用 sample-request-encipher 加密）。"_s.arg(
                          guideName()));
            return false;
        }
        m_report.pass(u"mail.ini"_s, u"设置齐全：服务器 %1:%2，%3"_s.arg(m_found.settings.host)
                                         .arg(m_found.settings.port)
                                         .arg(m_report.tlsSetting(m_found.settings.tls)));
        checkRecipientShown();
        if (m_found.settings.tls == MailSettings::Tls::None)
            m_report.warn(m_report.tlsSetting(MailSettings::Tls::None),
                          u"用户名和密码将以明文在网络上传输，路上的任何人都能读到。只在"
                          u"可信的内部网络里这样设置。"_s);
        return true;
    }

    // The window tells the customer where the request goes, in its header and its footer.
    void checkRecipientShown() {
        // Calling an empty std::function throws, so this test has to stand before the call.
        if (!m_report.options().linesCuttingMailbox)
            return;
        const QStringList cut =
            m_report.options().linesCuttingMailbox(m_found.settings.recipientAddress);
        if (cut.isEmpty())
            return;
        // Two cut lines A and B are shown as “A”和“B”.
        QStringList lines;
        for (const QString& line : cut)
            lines << u"“%1”"_s.arg(line);
        m_report.warn(
            m_report.named(u"{recipientAddress}"_s),
            u"“%1”太长，窗口里%2后面显示不下，地址会被截断，客户看不全申请发到哪里。换一个短些"
            u"的收件地址。"_s.arg(outsideText(m_found.settings.recipientAddress),
                                  lines.join(u"和"_s)));
    }

    // Deciphers the three account values. A wrong key still gives characters, just not ones a
    // user name, a password or an address is made of.
    bool decipherAccount() {
        // With no key there is nothing to try, so the step is skipped, and the false returned
        // keeps the server from being tried.
        if (m_found.settings.key.isEmpty()) {
            m_report.skip(u"解密"_s, m_report.named(u"mail.ini 的 {key}"_s));
            return false;
        }
        // Ties an enciphered setting to the envelope field that takes its plain text. Both are
        // references into m_found, so assigning plain fills the envelope directly.
        struct Value {
            const char* name;
            const QString& enciphered;
            QString& plain;
            bool address;
        };
        const std::array<Value, 3> values{{
            {"userName", m_found.settings.userName, m_found.envelope.userName, false},
            {"password", m_found.settings.password, m_found.envelope.password, false},
            {"senderAddress", m_found.settings.senderAddress, m_found.envelope.from, true},
        }};
        QStringList problems;
        // One bad value does not end the loop: all three are tried, and the failed line names each
        // that needs enciphering again.
        for (const Value& value : values) {
            try {
                value.plain = UnEncryptString(value.enciphered, m_found.settings.key);
            } catch (const std::exception&) {
                // arg() fills in the name first, giving {userName} for example, so that named()
                // gets a complete {key} to translate.
                problems << m_report.named(u"{%1} 无法解密（不是加密后的十六进制文字）"_s.arg(
                    QLatin1StringView(value.name)));
                continue;
            }
            // Printable ASCII, 0x20 to 0x7E: a space passes, 0x7F or a Chinese character does not.
            // all_of is also true of an empty text, which is why looksRight asks for a non-empty
            // one as well.
            const bool printable = std::all_of(value.plain.begin(), value.plain.end(), [](QChar c) {
                return c.unicode() >= 0x20 && c.unicode() < 0x7F;
            });
            // The mail's From carries the address as it stands: it is held to the rule of one plain
            // address (mail/PlainAddress.h), as the desk holds it when it writes mail.ini.
            const bool looksRight =
                value.address ? isPlainAddress(value.plain) : printable && !value.plain.isEmpty();
            // The message names the value without showing what deciphering gave. That text stays
            // in the envelope, and only the false returned below tells the caller not to use it.
            if (!looksRight)
                problems << m_report.named(u"{%1} 解密后不像%2，{key} 可能不对"_s.arg(
                    QLatin1StringView(value.name), value.address ? u"邮件地址"_s : u"账户信息"_s));
        }
        // The recipient is not among the enciphered values, so it is taken over as read.
        m_found.envelope.to = m_found.settings.recipientAddress;
        if (!problems.isEmpty()) {
            m_report.fail(
                u"解密"_s, problems.join(u"；"_s),
                m_report.forDesk()
                    ? u"在“邮件账户”里重新填写这几项，再保存：保存时用新的密钥重新加密。"_s
                    : u"用 sample-request-encipher --key 和 mail.ini 里相同的 key 重新加密这几项。"_s);
            return false;
        }
        m_report.pass(
            u"解密"_s,
            m_report.named(u"{userName}、{password}、{senderAddress} 都能用 {key} 解密"_s));
        return true;
    }

    // Returns nothing to run(): a bad certificate file fails the check, but neither flag changes
    // and the server may still be tried.
    void checkCaFile() {
        const QString step = m_report.named(u"{caFile}"_s);
        if (m_found.settings.caFile.isEmpty())
            return m_report.pass(step, u"未设置：只信任系统的根证书"_s);
        const ShippedCaFile caFile = readShippedCaFile(m_report.folder(), m_found.settings.caFile);
        // The advice may hold {key} names and goes through named(); the problem is shown as it
        // comes.
        if (!caFile.problem.isEmpty())
            return m_report.fail(step, caFile.problem, m_report.named(caFile.advice));
        m_report.pass(step,
                      u"%1 含 %2 个证书"_s.arg(QDir::toNativeSeparators(m_found.settings.caFile))
                          .arg(caFile.certificates));
    }

    CheckReport& m_report;
    MailIniFindings m_found;
};

} // namespace

MailIniFindings checkMailIni(CheckReport& report) {
    return MailIniCheck(report).run();
}
