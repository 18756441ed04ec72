/*
 * Reads the MailSettings group of mail.ini into a settings struct and, for the other direction,
 * quotes values for writing. One reader holds the file and a growing list of problems; a faulty
 * entry adds a line there and reading goes on, so that the user sees them all together. Only a
 * missing file ends the load early. The tls spellings come from one table that parsing, error text
 * and writing share.
 */
#include "mail/MailSettingsFile.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStringList>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

class Reader {
public:
    explicit Reader(const QString& path) : m_ini(path, QSettings::IniFormat) {
        // The group stays open for the reader's lifetime, so the methods and iniText use bare key
        // names.
        m_ini.beginGroup(u"MailSettings"_s);
    }

    QSettings::Status status() const { return m_ini.status(); }
    const QStringList& problems() const { return m_problems; }

    // Every key of [MailSettings] but the optional tls, caFile and timeoutSeconds must be present
    // and hold a value: deciphering needs a key and at least one enciphered pair, delivery a host
    // and a recipient.
    QString required(const QString& name) {
        if (!m_ini.contains(name)) {
            m_problems << u"缺少 %1"_s.arg(name);
            return {};
        }
        const QString value = iniText(m_ini, name);
        // A blank value is reported yet still returned, untrimmed; trimming is left to the caller.
        if (value.trimmed().isEmpty())
            m_problems << u"%1 为空"_s.arg(name);
        return value;
    }

    // A missing, non-numeric or out-of-range entry yields the fallback: port 70000 is reported and
    // 25 returned. Only a missing optional entry goes unreported.
    int number(const QString& name, int fallback, int minimum, int maximum, bool isRequired) {
        if (!m_ini.contains(name)) {
            if (isRequired)
                m_problems << u"缺少 %1"_s.arg(name);
            return fallback;
        }
        bool ok = false;
        const int value = iniText(m_ini, name).trimmed().toInt(&ok);
        if (!ok) {
            m_problems << u"%1 不是数字"_s.arg(name);
            return fallback;
        }
        if (value < minimum || value > maximum) {
            m_problems << u"%1 应在 %2 到 %3 之间"_s.arg(name).arg(minimum).arg(maximum);
            return fallback;
        }
        return value;
    }

    // A missing key reads as empty text and takes the table's first entry silently; an unknown
    // word takes it too, but is reported.
    MailSettings::Tls tls() {
        const QString value = iniText(m_ini, u"tls"_s).trimmed().toLower();
        if (value.isEmpty())
            return tlsNames.front().tls;
        QStringList names;
        for (const TlsName& known : tlsNames) {
            if (value == known.name)
                return known.tls;
            names << known.name.toString();
        }
        // Split off to follow "或": the text lists starttls、auto、implicit 或 none.
        const QString last = names.takeLast();
        m_problems << u"tls 应为 %1 或 %2"_s.arg(names.join(u"、"_s), last);
        return tlsNames.front().tls;
    }

    QString caFile(const QString& applicationDir) {
        const QString value = iniText(m_ini, u"caFile"_s).trimmed();
        if (value.isEmpty())
            return {};
        // A relative path counts from the program's folder, not the working directory; an absolute
        // one keeps its place.
        const QString path = QDir::cleanPath(QDir(applicationDir).absoluteFilePath(value));
        if (!QFileInfo(path).isFile())
            m_problems << u"caFile 指向的文件不存在"_s;
        return path;
    }

private:
    QSettings m_ini;
    QStringList m_problems;
};

} // namespace

MailSettingsLoad loadMailSettings(const QString& applicationDir) {
    const QString path = QDir(applicationDir).absoluteFilePath(u"mail.ini"_s);
    MailSettingsLoad load;
    if (!QFileInfo(path).isFile()) {
        load.problem =
            u"找不到邮件设置文件 %1，无法发送申请。"_s.arg(QDir::toNativeSeparators(path));
        return load;
    }

    Reader reader(path);
    MailSettings& s = load.settings;
    s.host = reader.required(u"host"_s).trimmed();
    s.port = reader.number(u"port"_s, s.port, 1, 65535, true);
    s.userName = reader.required(u"userName"_s).trimmed();
    s.password = reader.required(u"password"_s).trimmed();
    s.senderAddress = reader.required(u"senderAddress"_s).trimmed();
    s.recipientAddress = reader.required(u"recipientAddress"_s).trimmed();
    // Not trimmed, unlike the other texts: spaces at either end belong to the key.
    s.key = reader.required(u"key"_s);
    s.tls = reader.tls();
    s.caFile = reader.caFile(applicationDir);
    s.timeoutSeconds = reader.number(u"timeoutSeconds"_s, s.timeoutSeconds, 1, 3600, false);

    QStringList problems = reader.problems();
    // Put first, since a malformed file can be the cause of the problems listed after it.
    if (reader.status() != QSettings::NoError)
        problems.prepend(u"文件格式有误"_s);
    if (!problems.isEmpty()) {
        load.problem = u"邮件设置文件 %1 有误，无法发送申请：\n%2"_s.arg(
            QDir::toNativeSeparators(path), problems.join(u'\n'));
    }
    return load;
}

QString iniText(const QSettings& ini, const QString& name) {
    const QVariant value = ini.value(name);
    // An unquoted a,b arrives as two items and leaves as "a, b", a space richer; mailIniValue
    // therefore quotes commas.
    if (value.userType() == QMetaType::QStringList)
        return value.toStringList().join(u", "_s);
    return value.toString();
}

QString tlsName(MailSettings::Tls tls) {
    const auto known = std::ranges::find(tlsNames, tls, &TlsName::tls);
    return known == tlsNames.end() ? QString() : known->name.toString();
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
