/*
 * Turns mail.ini into an account in plain text and back. Reading takes the loaded settings and
 * deciphers three of them with the key stored beside them; a failure becomes a line in the problem
 * text and does not stop the rest. Saving checks the account, draws one new key, enciphers the
 * three values under it and puts everything into the old file's bytes or the template's. The old
 * bytes also yield the former account values, so that comments spelling them out can be replaced
 * in the same write.
 */
#include "maker/deployment/MailAccount.h"

#include "mail/MailSettingsFile.h"
#include "mail/PlainAddress.h"
#include "mail/UnEncryptString.h"
#include "maker/check/AccountFieldNames.h"
#include "maker/deployment/MailIniText.h"
#include "maker/encipher/EncryptString.h"
#include "settings/ConfigFile.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <iterator>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

QString iniPath(const QString& folder) {
    return QDir(folder).filePath(u"mail.ini"_s);
}

// Letters and digits only, so that mail.ini holds the key as it is, without quotes.
QString freshKey() {
    static constexpr QStringView alphabet =
        u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    constexpr int length = 16;
    QString key;
    // bounded() leaves out its upper limit, so with 62 characters the index runs from 0 to 61.
    for (int i = 0; i < length; ++i)
        key += alphabet.at(QRandomGenerator::system()->bounded(int(alphabet.size())));
    return key;
}

QString encipher(const QString& text, const QString& key) {
    return EncryptString(text, key, int(QRandomGenerator::system()->bounded(256)));
}

// One enciphered field. The member pointer lets a loop reach the same field in whichever
// MailAccount it is given; `address` marks a value that must also be a mail address.
struct AccountText {
    QString MailAccount::*field;
    QByteArray key; // in mail.ini
    QString title;
    bool address;
};

// The order matters: readMailAccount() lists its values in the same order and takes the title by
// index, so a new row has to go into both places.
const AccountText accountTexts[] = {
    {&MailAccount::userName, "userName", u"用户名"_s, false},
    {&MailAccount::password, "password", u"授权码"_s, false},
    {&MailAccount::senderAddress, "senderAddress", u"发件地址"_s, true},
};

// What the desk writes above the account in place of a note that spelt out the account it
// replaces (the example's names its example account).
const QByteArrayList accountComment{
    "; Where requests go.",
    "; userName, password and senderAddress are enciphered under the key below; the desk",
    "; enciphers them afresh, under a new key, each time it saves the account.",
};

// Shorter values would be found by chance in a comment's words.
constexpr qsizetype leastNamedLength = 4;

// The plain values of the account `ini` holds that `account` changes, as a comment may spell
// them out.
QStringList replacedValues(const QByteArray& ini, const MailAccount& account) {
    // Read from the old bytes, since the old values decipher only under the old key.
    const QString key = plainMailIniValue(ini, "key");
    QStringList values;
    for (const AccountText& text : accountTexts) {
        const QString enciphered = plainMailIniValue(ini, text.key);
        if (key.isEmpty() || enciphered.isEmpty())
            continue;
        try {
            const QString plain = UnEncryptString(enciphered, key);
            // A value the account keeps is left out, because a comment naming it is still right.
            // With the limit of 4, an old password "abc" is not searched for, while "abcd" is.
            if (plain.size() >= leastNamedLength && plain != account.*text.field)
                values << plain;
        } catch (const std::exception&) {
            // Nothing a comment could spell out.
        }
    }
    return values;
}

} // namespace

MailAccountRead readMailAccount(const QString& folder) {
    // What the file lacks, named as the account form names its fields.
    const MailSettingsLoad load = loadMailSettings(folder, accountFieldName);
    // Refers into `load`, which therefore has to live as long as `s` is used.
    const MailSettings& s = load.settings;
    MailAccountRead read;
    MailAccount& account = read.account;
    account.host = s.host;
    account.port = s.port;
    account.tls = s.tls;
    account.recipientAddress = s.recipientAddress;
    account.timeoutSeconds = s.timeoutSeconds;
    // Shown with the platform's separators; saveMailAccount() turns them back. An empty path stays
    // empty, which means that no certificate file is set.
    if (!s.caFile.isEmpty())
        account.caFile = QDir::toNativeSeparators(QDir(folder).relativeFilePath(s.caFile));

    QStringList problems;
    if (!load.problem.isEmpty())
        problems << load.problem;
    // Pairs of references: assigning to the second one fills the field of `account` directly.
    const std::pair<const QString&, QString&> enciphered[] = {
        {s.userName, account.userName},
        {s.password, account.password},
        {s.senderAddress, account.senderAddress},
    };
    for (qsizetype i = 0; i < std::ssize(enciphered); ++i) {
        const auto& [text, plain] = enciphered[i];
        // Nothing to decipher: the field stays empty, and no message is added here.
        if (text.isEmpty() || s.key.isEmpty())
            continue;
        // When deciphering throws, the assignment does not happen, so the field stays empty and
        // the loop goes on to the next value.
        try {
            plain = UnEncryptString(text, s.key);
        } catch (const std::exception&) {
            problems << u"%1无法解密，请重新填写。"_s.arg(accountTexts[i].title);
        }
    }
    read.problem = problems.join(u'\n');
    return read;
}

QStringList mailAccountProblems(const MailAccount& account, const QString& folder) {
    QStringList problems;
    // Checked as it will be saved, without outer spaces: " host " passes, "my host" does not.
    const QString host = account.host.trimmed();
    if (host.isEmpty())
        problems << u"请填写服务器地址。"_s;
    else if (host.contains(u' ') || host.contains(u'\t'))
        problems << u"服务器地址里不能有空格。"_s;
    if (account.port < 1 || account.port > 65535)
        problems << u"端口应在 1 到 65535 之间。"_s;
    if (account.timeoutSeconds < 1 || account.timeoutSeconds > 3600)
        problems << u"等待时间应在 1 到 3600 秒之间。"_s;

    // These three are checked exactly as typed, since saving enciphers them untrimmed. Each gets
    // at most one message: an empty or unencipherable value skips the later tests.
    for (const AccountText& text : accountTexts) {
        const QString& value = account.*text.field;
        if (value.isEmpty()) {
            problems << u"请填写%1。"_s.arg(text.title);
            continue;
        }
        // Where the character is, never which: the value is account data.
        if (const qsizetype at = unencipherableAt(value); at >= 0) {
            // The position is counted from 0 but told from 1: a bad character at index 2 is
            // reported as the 3rd.
            problems << u"%1的第 %2 个字符无法加密：只能用英文字母、数字和常见符号（代码 1 到 255 "
                        u"的字符），不能有汉字。"_s.arg(text.title)
                            .arg(at + 1);
            continue;
        }
        if (text.address && !isPlainAddress(value))
            problems << u"%1“%2”不是一个邮件地址。"_s.arg(text.title, value);
    }
    if (account.recipientAddress.trimmed().isEmpty())
        problems << u"请填写收件地址。"_s;
    else if (!isPlainAddress(account.recipientAddress.trimmed()))
        problems << u"收件地址“%1”不是一个邮件地址。"_s.arg(account.recipientAddress);

    const QString caFile = account.caFile.trimmed();
    // absoluteFilePath() leaves an absolute path as it is and resolves a relative one against the
    // folder. A directory of that name does not count as a file.
    if (!caFile.isEmpty() && !QFileInfo(QDir(folder).absoluteFilePath(caFile)).isFile())
        problems << u"证书文件 %1 不存在（相对于发布文件夹）。"_s.arg(caFile);
    return problems;
}

void saveMailAccount(const QString& folder, const MailAccount& account,
                     const QByteArray& templateIni) {
    // Checked here too, so that the function holds its rule whoever calls it: nothing is
    // enciphered or written while a problem remains.
    const QStringList problems = mailAccountProblems(account, folder);
    if (!problems.isEmpty())
        throw std::runtime_error(
            (u"邮件账户还不能保存：\n"_s + problems.join(u'\n')).toStdString());

    const QString path = iniPath(folder);
    // Used twice below: as the text that receives the new values, and as the source of the old
    // account values, which the new text no longer holds.
    const QByteArray original = QFileInfo::exists(path) ? readConfigFile(path) : templateIni;
    // The same key enciphers the three values and is stored as `key`; were the two to differ, the
    // next reading could not decipher them.
    const QString key = freshKey();
    const QList<MailIniValue> values{
        {"host", account.host.trimmed()},
        {"port", QString::number(account.port)},
        {"userName", encipher(account.userName, key)},
        {"password", encipher(account.password, key)},
        {"senderAddress", encipher(account.senderAddress, key)},
        {"recipientAddress", account.recipientAddress.trimmed()},
        {"key", key},
        {"tls", tlsName(account.tls)},
        {"caFile", QDir::fromNativeSeparators(account.caFile.trimmed())},
        {"timeoutSeconds", QString::number(account.timeoutSeconds)},
    };
    // A note naming the old account (the example's names user@example.com) would now be wrong,
    // and might show a password in the clear.
    replaceConfigFile(path,
                      withCommentsReplaced(withMailIniValues(original, values),
                                           replacedValues(original, account), accountComment));
}
