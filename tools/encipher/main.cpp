// sample-request-encipher: prepares the enciphered values of mail.ini (userName, password,
// senderAddress) for a key of the maker's choice.

#include "mail/MailSettingsFile.h"
#include "maker/encipher/EncryptString.h"
#include "tools/common/CommandLine.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QTextStream>

using namespace Qt::StringLiterals;

namespace {

const QString description =
    u"为 mail.ini 加密文字（userName、password、senderAddress）。\n"
    "Enciphers texts for mail.ini (userName, password, senderAddress).\n\n"
    "文字来自参数；没有参数时从标准输入读取，每行一段（密码就不会留在命令历史里）。"
    "每段文字打印一行大写十六进制；有一段无法加密时什么也不打印。\n"
    "Texts come from the arguments, or one per line from standard input when none is given "
    "(keeps a password out of the shell history). One line of upper-case hexadecimal is "
    "printed per text; nothing at all when one of them cannot be enciphered.\n\n"
    "文字只能有代码 1 到 255 的字符，密钥只能有代码 0 到 255 的字符（Latin-1，不能有汉字）。\n"
    "Texts may hold characters of codes 1 to 255 only, the key of codes 0 to 255 (Latin-1; "
    "no Chinese).\n\n"
    "用 --key-line 时只打印要贴进 mail.ini 的 key= 行。\n"
    "With --key-line, prints instead the key= line to paste into mail.ini."_s;

// The messages built in EncryptString.cpp are plain ASCII, which reads the same as UTF-8.
QString fromUtf8(const EncipherError& error) {
    return QString::fromUtf8(error.what());
}

// Every text first, then the output: a list of values cut off half-way would go into mail.ini
// unnoticed.
int encipherAll(const QStringList& texts, const QString& key, int startValue, bool randomStart) {
    if (texts.isEmpty()) {
        // A script pasting the output into mail.ini would paste nothing, and go on.
        QTextStream(stderr) << QCoreApplication::applicationName() << ": "
                            << u"没有要加密的文字：既没有参数，标准输入也是空的 / nothing to "
                               "encipher: no text given and standard input was empty"_s
                            << '\n';
        // The command line itself was well formed, so this is a failed run (1) and not a usage
        // error (2).
        return 1;
    }
    QStringList lines;
    QStringList problems;
    for (qsizetype i = 0; i < texts.size(); ++i) {
        // bounded(256) yields 0 to 255, the range EncryptString accepts. Each text draws its own
        // start, so equal texts usually come out different; with --start they share one value and
        // equal texts give equal lines.
        const int start = randomStart ? int(QRandomGenerator::system()->bounded(256)) : startValue;
        try {
            lines << EncryptString(texts.at(i), key, start);
        } catch (const EncipherError& error) {
            // The loop goes on after a failure, so one run names every text that cannot be
            // enciphered. Texts are named by their place, counted from 1, and not quoted, since
            // one may be a password.
            problems << u"第 %1 段 / text %1: %2"_s.arg(i + 1).arg(fromUtf8(error));
        }
    }
    // If the second of three texts fails, lines holds two results by now. They are dropped,
    // because the printed lines would no longer match the texts one to one.
    if (!problems.isEmpty()) {
        QTextStream err(stderr);
        for (const QString& problem : problems)
            err << QCoreApplication::applicationName() << ": " << problem << '\n';
        err << u"没有打印任何加密结果 / nothing was printed"_s << '\n';
        return 1;
    }
    // Only results go to standard output; messages go to standard error, so the output can be
    // redirected or piped as it is.
    QTextStream out(stdout);
    for (const QString& line : lines)
        out << line << '\n';
    return 0;
}

} // namespace

// Settles the key and the start value first, so that mistakes in them end with status 2 before any
// text is read. After that it either prints the key= line or gathers the texts for encipherAll.
int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    CommandLine commandLine(u"sample-request-encipher"_s, description,
                            u"0 全部加密 / every text enciphered; 1 有文字无法加密或没有文字，什么"
                            "也没打印 / a text cannot be enciphered, or none was given; nothing "
                            "printed"_s);
    QCommandLineParser& parser = commandLine.parser;
    const QCommandLineOption keyOption(
        u"key"_s, u"密钥，与 mail.ini 中的相同（必填） / the key, as in mail.ini (required)"_s,
        u"key"_s);
    const QCommandLineOption startOption(
        u"start"_s,
        u"起始值 0–255（十进制，或以 0x 开头的十六进制），使结果可重现；默认随机 / start value "
        "0-255 (decimal, or hexadecimal with 0x) for reproducible output; random by default"_s,
        u"value"_s);
    const QCommandLineOption keyLine(
        u"key-line"_s,
        u"只打印 mail.ini 的 key= 行，需要时加引号和转义，程序读回的正是这个密钥 / print only "
        "the key= line for mail.ini, quoted and escaped where the key needs it, so that the "
        "program reads back exactly this key"_s);
    parser.addOption(keyOption);
    parser.addOption(startOption);
    parser.addOption(keyLine);
    parser.addPositionalArgument(u"text"_s, u"要加密的文字 / texts to encipher"_s, u"[text...]"_s);
    if (const std::optional<int> status = commandLine.parse())
        return *status;

    // Tells a missing --key from an empty one, which checkEncipherKey refuses below.
    if (!parser.isSet(keyOption))
        return CommandLine::usageError(u"必须用 --key 指定密钥 / --key is required"_s);
    const QString key = parser.value(keyOption);
    // EncryptString checks the key again for each text. Checking it here makes a bad key a single
    // usage error instead of the same problem repeated for every text.
    try {
        checkEncipherKey(key);
    } catch (const EncipherError& error) {
        return CommandLine::usageError(fromUtf8(error));
    }

    // Stays 0 and unused when no --start is given, as encipherAll then draws the values itself.
    int startValue = 0;
    const bool randomStart = !parser.isSet(startOption);
    if (!randomStart) {
        // Decimal, or hexadecimal after 0x: a leading zero is no sign of octal here.
        const QString text = parser.value(startOption);
        bool ok = false;
        // "0x1F" loses its first two characters and "1F" is read as 31, while "010" is read as 10.
        // A bare "0x" leaves an empty string, for which toInt clears ok. A minus sign does parse,
        // hence the lower bound in the next check.
        startValue = text.startsWith(u"0x"_s, Qt::CaseInsensitive) ? text.sliced(2).toInt(&ok, 16)
                                                                   : text.toInt(&ok, 10);
        if (!ok || startValue < 0 || startValue > 255)
            return CommandLine::usageError(
                u"--start 必须是 0 到 255 的数 / --start must be a number from 0 to 255"_s);
    }
    // Comes before the texts are gathered, so --key-line does not wait for standard input, and
    // texts given along with it are ignored.
    if (parser.isSet(keyLine)) {
        QTextStream(stdout) << "key=" << mailIniValue(key) << '\n';
        return 0;
    }
    // A difference means that the key needs quotes or escapes in the file. This is only a note:
    // the run goes on and enciphers with the key as given.
    if (mailIniValue(key) != key) {
        QTextStream(stderr) << QCoreApplication::applicationName() << ": "
                            << u"注意：这个密钥不能原样写进 mail.ini，请贴入 --key-line 打印的行 / "
                               "note: this key cannot be written into mail.ini as it is; paste "
                               "the line printed by --key-line"_s
                            << '\n';
    }

    QStringList texts = parser.positionalArguments();
    // Standard input is read only when there are no text arguments. A blank line there counts as
    // an empty text, which EncryptString refuses, so a single one keeps the whole run from
    // printing results.
    if (texts.isEmpty()) {
        QTextStream in(stdin);
        QString line;
        while (in.readLineInto(&line))
            texts << line;
    }
    return encipherAll(texts, key, startValue, randomStart);
}
