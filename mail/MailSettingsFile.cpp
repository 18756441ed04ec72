#include "mail/MailSettingsFile.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QStringList>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

class Reader {
public:
    Reader(const QString& path, IniKeyNames names)
        : m_ini(path, QSettings::IniFormat), m_names(names) {
        m_ini.beginGroup(u"MailSettings"_s);
    }

    QSettings::Status status() const { return m_ini.status(); }
    const QStringList& problems() const { return m_problems; }

    // Every key of [MailSettings] but the optional tls, caFile and timeoutSeconds must be present
    // and hold a value: deciphering needs a key and at least one enciphered pair, delivery a host
    // and a recipient.
    QString required(const QString& name) {
        if (!m_ini.contains(name)) {
            note(u"缺少 {%1}"_s, name);
            return {};
        }
        const QString value = iniText(m_ini, name);
        if (value.trimmed().isEmpty())
            note(u"{%1} 为空"_s, name);
        return value;
    }

    int number(const QString& name, int fallback, int minimum, int maximum, bool isRequired) {
        if (!m_ini.contains(name)) {
            if (isRequired)
                note(u"缺少 {%1}"_s, name);
            return fallback;
        }
        bool ok = false;
        const int value = iniText(m_ini, name).trimmed().toInt(&ok);
        if (!ok) {
            note(u"{%1} 不是数字"_s, name);
            return fallback;
        }
        if (value < minimum || value > maximum) {
            note(u"{%1} 应在 %2 到 %3 之间"_s.arg(name).arg(minimum).arg(maximum));
            return fallback;
        }
        return value;
    }

    // Every value of tlsNames, in its order in the message; starttls when there is none.
    MailSettings::Tls tls() {
        const MailSettings::Tls fallback = MailSettings{}.tls;
        const QString value = iniText(m_ini, u"tls"_s).trimmed().toLower();
        if (value.isEmpty())
            return fallback;
        QStringList names;
        for (const TlsName& known : tlsNames) {
            if (value == known.name)
                return known.tls;
            names << known.name.toString();
        }
        const QString last = names.takeLast();
        note(u"{tls} 应为 %1 或 %2"_s.arg(names.join(u"、"_s), last));
        return fallback;
    }

    QString caFile(const QString& applicationDir) {
        const QString value = iniText(m_ini, u"caFile"_s).trimmed();
        if (value.isEmpty())
            return {};
        const QString path = QDir::cleanPath(QDir(applicationDir).absoluteFilePath(value));
        if (!QFileInfo(path).isFile())
            note(u"{caFile} 指向的文件不存在"_s);
        return path;
    }

private:
    // A problem whose template names keys in braces: "缺少 {%1}" with the key as its argument.
    void note(const QString& text, const QString& key = {}) {
        m_problems << withKeyNames(key.isEmpty() ? text : text.arg(key), m_names);
    }

    QSettings m_ini;
    IniKeyNames m_names;
    QStringList m_problems;
};

} // namespace

MailSettingsLoad loadMailSettings(const QString& applicationDir, IniKeyNames names) {
    const QString path = QDir(applicationDir).absoluteFilePath(u"mail.ini"_s);
    MailSettingsLoad load;
    if (!QFileInfo(path).isFile()) {
        load.problem =
            u"找不到邮件设置文件 %1，无法发送申请。"_s.arg(QDir::toNativeSeparators(path));
        return load;
    }

    Reader reader(path, names);
    MailSettings& s = load.settings;
    s.host = reader.required(u"host"_s).trimmed();
    s.port = reader.number(u"port"_s, s.port, 1, 65535, true);
    s.userName = reader.required(u"userName"_s).trimmed();
    s.password = reader.required(u"password"_s).trimmed();
    s.senderAddress = reader.required(u"senderAddress"_s).trimmed();
    s.recipientAddress = reader.required(u"recipientAddress"_s).trimmed();
    s.key = reader.required(u"key"_s);
    s.tls = reader.tls();
    s.caFile = reader.caFile(applicationDir);
    s.timeoutSeconds = reader.number(u"timeoutSeconds"_s, s.timeoutSeconds, 1, 3600, false);

    QStringList problems = reader.problems();
    if (reader.status() != QSettings::NoError)
        problems.prepend(u"文件格式有误"_s);
    if (!problems.isEmpty()) {
        load.problem = u"邮件设置文件 %1 有误，无法发送申请：\n%2"_s.arg(
            QDir::toNativeSeparators(path), problems.join(u'\n'));
    }
    return load;
}

QString withKeyNames(const QString& text, IniKeyNames names) {
    static const QRegularExpression key(u"\\{([A-Za-z]+(?:=[a-z]+)?)\\}"_s);
    const auto wide = [](QChar c) {
        return c.unicode() > 0x7F;
    };
    QString named;
    bool chineseName = false; // the name written last
    qsizetype from = 0;
    // The text from `from` to `to`, without a space between a Chinese name and Chinese text.
    const auto take = [&](qsizetype to) {
        QStringView piece = QStringView(text).sliced(from, to - from);
        if (chineseName && piece.size() > 1 && piece.front() == u' ' && wide(piece.at(1)))
            piece = piece.sliced(1);
        named += piece;
    };
    for (const QRegularExpressionMatch& match : key.globalMatch(text)) {
        take(match.capturedStart());
        const QString name = names ? names(match.capturedView(1)) : match.captured(1);
        chineseName = !name.isEmpty() && wide(name.front());
        if (chineseName && named.size() > 1 && named.back() == u' ' &&
            wide(named.at(named.size() - 2)))
            named.chop(1);
        named += name;
        from = match.capturedEnd();
    }
    take(text.size());
    return named;
}

QString iniText(const QSettings& ini, const QString& name) {
    const QVariant value = ini.value(name);
    // An unquoted a,b arrives as two items and leaves as "a, b", a space richer; mailIniValue
    // therefore quotes commas.
    if (value.userType() == QMetaType::QStringList)
        return value.toStringList().join(u", "_s);
    return value.toString();
}

int iniNumber(const QSettings& ini, const QString& name, int fallback, int lowest, int highest,
              QStringList& problems, IniKeyNames names) {
    const QString text = iniText(ini, name).trimmed();
    if (text.isEmpty())
        return fallback;
    bool ok = false;
    const int number = text.toInt(&ok);
    if (ok && number >= lowest && number <= highest)
        return number;
    problems << withKeyNames(u"{%1} 应为 %2 到 %3 之间的整数"_s.arg(name).arg(lowest).arg(highest),
                             names);
    return fallback;
}

QString mailIniValue(const QString& value) {
    // QSettings trims unquoted values, ends them at ';', splits them into lists at ',', takes
    // '\' and '"' as escapes and quotes, and reads a leading '@' as a type marker.
    const auto special = [](QChar c) {
        return c == u'\\' || c == u'"' || c == u';' || c == u',' || c.unicode() < 0x20 ||
               c.unicode() == 0x7F;
    };
    const bool plain = value.trimmed() == value && !value.startsWith(u'@') &&
                       std::none_of(value.begin(), value.end(), special);
    if (plain)
        return value;

    QString quoted = u"\""_s;
    // The INI reader drops one @ of a leading pair: @x is written as "@@x" and comes back as @x.
    if (value.startsWith(u'@'))
        quoted += u'@';
    for (const QChar c : value) {
        // Escaped so that a quote cannot close the value early: a"b is written as "a\"b".
        if (c == u'\\' || c == u'"')
            quoted += u'\\';
        if (c == u'\n')
            quoted += u"\\n"_s;
        else if (c == u'\r')
            quoted += u"\\r"_s;
        else
            quoted += c;
    }
    return quoted + u'"';
}
