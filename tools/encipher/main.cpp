// sample-request-encipher: prepares the enciphered values of mail.ini (userName, password,
// senderAddress) for a key of the maker's choice.

#include "mail/MailSettingsFile.h"
#include "tools/encipher/EncryptString.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QRandomGenerator>
#include <QTextStream>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

int encipherLines(const QStringList& texts, const QString& key, int startValue, bool randomStart) {
    QTextStream out(stdout);
    QTextStream err(stderr);
    for (qsizetype i = 0; i < texts.size(); ++i) {
        const int start = randomStart ? int(QRandomGenerator::system()->bounded(256)) : startValue;
        try {
            out << EncryptString(texts.at(i), key, start) << '\n';
        } catch (const EncipherError& error) {
            out.flush();
            err << "sample-request-encipher: text " << i + 1 << ": " << error.what() << '\n';
            return 1;
        }
    }
    return 0;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"sample-request-encipher"_s);

    QCommandLineParser parser;
    parser.setApplicationDescription(
        u"Enciphers texts for mail.ini (userName, password, senderAddress).\n"
        "Texts come from the arguments, or one per line from standard input when none is given "
        "(keeps a password out of the shell history). One line of upper-case hexadecimal is "
        "printed per text.\n"
        "With --key-line, prints instead the key= line to paste into mail.ini."_s);
    parser.addHelpOption();
    parser.addOption({u"key"_s, u"The key, as written in mail.ini (required)."_s, u"key"_s});
    parser.addOption({u"start"_s,
                      u"Start value 0-255 (decimal, or hexadecimal with 0x) for reproducible "
                      "output; random by default."_s,
                      u"value"_s});
    parser.addOption({u"key-line"_s,
                      u"Print only the key= line for mail.ini, quoted and escaped where the key "
                      "needs it, so that the program reads back exactly this key."_s});
    parser.addPositionalArgument(u"text"_s, u"Texts to encipher."_s, u"[text...]"_s);
    parser.process(app);

    QTextStream err(stderr);
    if (!parser.isSet(u"key"_s)) {
        err << "sample-request-encipher: --key is required (see --help)\n";
        return 2;
    }
    const QString key = parser.value(u"key"_s);

    int startValue = 0;
    const bool randomStart = !parser.isSet(u"start"_s);
    if (!randomStart) {
        bool ok = false;
        startValue = parser.value(u"start"_s).toInt(&ok, 0);
        if (!ok || startValue < 0 || startValue > 255) {
            err << "sample-request-encipher: --start must be a number from 0 to 255\n";
            return 2;
        }
    }
    try {
        checkEncipherKey(key);
    } catch (const EncipherError& error) {
        err << "sample-request-encipher: " << error.what() << '\n';
        return 1;
    }
    if (parser.isSet(u"key-line"_s)) {
        QTextStream(stdout) << "key=" << mailIniValue(key) << '\n';
        return 0;
    }
    if (mailIniValue(key) != key) {
        err << "sample-request-encipher: note: this key cannot be written into mail.ini as it "
               "is; paste the line printed by --key-line\n";
    }

    QStringList texts = parser.positionalArguments();
    if (texts.isEmpty()) {
        QTextStream in(stdin);
        QString line;
        while (in.readLineInto(&line))
            texts << line;
    }
    return encipherLines(texts, key, startValue, randomStart);
}
