/*
 * Runs the parts in a fixed order over one CheckReport. Trouble in config.xml does not hold back
 * the rest, but the server is tried only when both the settings and the account of mail.ini are
 * usable, and the test mail only after checkServer succeeds.
 */
#include "maker/check/DeploymentCheck.h"

#include "maker/check/CheckReport.h"
#include "maker/check/ConfigXmlCheck.h"
#include "maker/check/MailIniCheck.h"
#include "maker/check/ServerCheck.h"

using namespace Qt::StringLiterals;

bool checkDeployment(const DeploymentCheckOptions& options,
                     const std::function<void(const CheckLine&)>& lines) {
    CheckReport report(options, lines);
    checkConfigXml(report);

    const MailIniFindings mailIni = checkMailIni(report);
    // Names the earliest obstacle: mail.ini when the settings are unusable, even if deciphering
    // failed as well, and deciphering otherwise.
    const QString unusable = mailIni.settingsUsable ? u"解密"_s : u"mail.ini"_s;
    if (!mailIni.settingsUsable || !mailIni.accountUsable) {
        report.skip(u"服务器"_s, unusable);
        if (options.sendTest)
            report.skip(u"测试邮件"_s, unusable);
    } else if (checkServer(report, mailIni.settings, mailIni.envelope)) {
        if (options.sendTest)
            sendTestMail(report, mailIni.settings);
    } else if (options.sendTest) {
        report.skip(u"测试邮件"_s, u"服务器或登录"_s);
    }
    report.warn(u"账户"_s,
                report.forDesk()
                    ? u"mail.ini 里的加密只防随便一看：拿到这个文件夹的人都能还原出用户名和授权码"
                      u"（程序自己就要还原它们，密钥也在同一个文件里），所以只用一个专门发送申请"
                      u"的邮箱和可以随时撤销的授权码。"_s
                    : u"mail.ini 里的加密只防随便一看：拿到这个文件夹的人都能还原出用户名和密码"
                      u"（程序自己就要还原它们，key 也在同一个文件里），所以只用一个专门发送申请"
                      u"的邮箱和可以随时撤销的授权码（见 docs/maker.md 的 mail.ini 一节）。"_s);
    return report.passed();
}
