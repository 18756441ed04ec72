#pragma once

// What the tests of the deployment check share, the check command's among them: an account of
// distinctive values, a folder as the maker would ship it, and mail servers on loopback to meet.

#include "MailSink.h"
#include "maker/encipher/EncryptString.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// Distinctive values, so that a leak of any of them into the report shows.
inline const QString userName = u"owner-7QX"_s;
inline const QString password = u"Pa55-w0rd-Zq"_s;
inline const QString senderAddress = u"maker-out@example.net"_s;
inline const QString key = u"Ke1-Zebra9"_s;

inline const QString goodConfig = uR"(<?xml version="1.0" encoding="UTF-8"?>
<SAMPLE>
	<COMBOBOXS>
		<CBB_MODEL items="甲型|乙型" />
		<CBB_PERSON items="国有企业|民营企业" />
		<CBB_PURPOSE items="研发|量产" />
		<CBB_DUTY items="工程师" />
		<CBB_REGION items="北京市|河北省">
			<PROVINCE parentText="北京市" items="东城区" />
			<PROVINCE parentText="河北省" items="石家庄市" />
		</CBB_REGION>
	</COMBOBOXS>
</SAMPLE>
)"_s;

enum class Server { Tls, PlainText, ClosedPort };

inline bool writeText(const QString& path, const QString& text) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) >= 0;
}

// What a check gives: the status sample-request-check exits with, and its lines.
struct CheckRun {
    int exitCode = -1;
    QString output;
};

// The lines of failed steps, without their mark.
inline QStringList failedLines(const QString& output) {
    QStringList lines;
    for (const QString& line : output.split(u'\n')) {
        if (line.startsWith(u"✗ "_s))
            lines << line.mid(2);
    }
    return lines;
}

// The servers, started once for a test program, and the folders made for its cases.
class CheckFixture {
protected:
    void startServers() {
        QVERIFY(m_dir.isValid());
        QVERIFY(MailSink::makeCertificate(path(u"server"_s)));
        const QString auth = userName + u':' + password;
        QVERIFY2(m_tlsSink.start(path(u"outbox-tls"_s),
                                 {auth, path(u"server.pem"_s), path(u"server.key"_s)}),
                 qPrintable(m_tlsSink.errorText()));
        QVERIFY2(m_plainSink.start(path(u"outbox-plain"_s), {auth, {}, {}}),
                 qPrintable(m_plainSink.errorText()));
        QTcpServer closed; // a port that was free a moment ago and has no listener now
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        m_closedPort = closed.serverPort();
    }

    QString path(const QString& name) const { return m_dir.filePath(name); }

    // A folder as the maker would ship it. iniChanges replace a line of mail.ini ("name=value") or
    // remove it ("name" alone).
    QString deployment(const QString& name, const QString& config, quint16 port,
                       const QStringList& iniChanges) {
        const QString folder = path(name);
        QDir().mkpath(folder);
        if (!config.isEmpty())
            writeText(folder + u"/config.xml"_s, config);
        QFile::copy(path(u"server.pem"_s), folder + u"/server.pem"_s);

        QStringList lines{
            u"host=127.0.0.1"_s,
            u"port=%1"_s.arg(port),
            u"userName="_s + EncryptString(userName, key, 0x21),
            u"password="_s + EncryptString(password, key, 0x9A),
            u"senderAddress="_s + EncryptString(senderAddress, key, 0x5C),
            u"recipientAddress=samples@example.com"_s,
            u"key="_s + key,
            u"tls=starttls"_s,
            u"caFile=server.pem"_s,
            u"timeoutSeconds=20"_s,
        };
        for (const QString& change : iniChanges) {
            const QString field = change.section(u'=', 0, 0);
            lines.removeIf([&](const QString& line) { return line.section(u'=', 0, 0) == field; });
            if (change.contains(u'='))
                lines << change;
        }
        writeText(folder + u"/mail.ini"_s, u"[MailSettings]\n"_s + lines.join(u'\n') + u'\n');
        return folder;
    }

    QTemporaryDir m_dir;
    MailSink m_tlsSink;   // STARTTLS and AUTH LOGIN, as a provider's submission port
    MailSink m_plainSink; // AUTH LOGIN but no STARTTLS
    quint16 m_closedPort = 0;
};
