// Our check of the certificate chain an IMAP server shows, with certificates made here: a test
// authority, a server certificate it signed for localhost and 127.0.0.1, and one signed by itself.

#include "HostProgram.h"
#include "maker/mailbox/CertificateCheck.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// initTestCase() runs once and uses the openssl command to fill a temporary folder with keys and
// certificates. Each row of check_data() then names files in that folder, and check() reads the
// server's certificate as raw DER and hands it with the host and the caFile's path to
// checkServerCertificate(). The returned text is the verdict: empty when the chain verifies,
// otherwise a message that must contain the row's fragment.
class TestCertificateCheck : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void check_data();
    void check();

private:
    QString path(const QString& name) const { return m_dir.filePath(name); }
    bool openssl(const QStringList& arguments);
    QByteArray der(const QString& name) const;

    QTemporaryDir m_dir;
};

// On the Linux side, through the host bridge when the test runs under Wine.
bool TestCertificateCheck::openssl(const QStringList& arguments) {
    return HostProgram::run(u"openssl"_s, arguments, 60'000);
}

// A file that cannot be opened gives empty bytes, which check() still passes on as a chain of one
// certificate; a chain of none comes from an empty name alone.
QByteArray TestCertificateCheck::der(const QString& name) const {
    QFile file(path(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void TestCertificateCheck::initTestCase() {
    QVERIFY(m_dir.isValid());
    // -nodes leaves the private keys unencrypted, so openssl does not stop to ask for a
    // passphrase.
    const QStringList newKey{u"-newkey"_s, u"rsa:2048"_s, u"-nodes"_s};
    QVERIFY(openssl(QStringList{u"req"_s, u"-x509"_s} + newKey +
                    QStringList{u"-keyout"_s, path(u"ca.key"_s), u"-out"_s, path(u"ca.pem"_s),
                                u"-days"_s, u"2"_s, u"-subj"_s, u"/CN=Test Authority"_s}));
    // Without -x509 this writes only a signing request; the authority turns it into a certificate
    // below.
    QVERIFY(openssl(QStringList{u"req"_s} + newKey +
                    QStringList{u"-keyout"_s, path(u"server.key"_s), u"-out"_s,
                                path(u"server.csr"_s), u"-subj"_s, u"/CN=localhost"_s}));
    // The names go in through a file because openssl x509 -req does not take extensions over from
    // the request by default.
    QFile extensions(path(u"san.ext"_s));
    QVERIFY(extensions.open(QIODevice::WriteOnly));
    extensions.write("subjectAltName=DNS:localhost,IP:127.0.0.1\n");
    // Closing flushes the buffered line to disk before openssl reads it.
    extensions.close();
    QVERIFY(openssl({u"x509"_s, u"-req"_s, u"-in"_s, path(u"server.csr"_s), u"-CA"_s,
                     path(u"ca.pem"_s), u"-CAkey"_s, path(u"ca.key"_s), u"-CAcreateserial"_s,
                     u"-days"_s, u"2"_s, u"-extfile"_s, path(u"san.ext"_s), u"-outform"_s, u"DER"_s,
                     u"-out"_s, path(u"server.der"_s)}));
    // Its alternative name matches localhost, so the row that uses it can fail over the issuer but
    // not over the host.
    QVERIFY(
        openssl(QStringList{u"req"_s, u"-x509"_s} + newKey +
                QStringList{u"-keyout"_s, path(u"self.key"_s), u"-outform"_s, u"DER"_s, u"-out"_s,
                            path(u"self.der"_s), u"-days"_s, u"2"_s, u"-subj"_s, u"/CN=localhost"_s,
                            u"-addext"_s, u"subjectAltName=DNS:localhost"_s}));
    QFile notPem(path(u"not.pem"_s));
    QVERIFY(notPem.open(QIODevice::WriteOnly) && notPem.write("no certificate here\n") > 0);
}

void TestCertificateCheck::check_data() {
    QTest::addColumn<QString>("certificate"); // DER file of the server's own; empty for none
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("caFile");
    QTest::addColumn<QString>("problem"); // empty: it verifies

    QTest::newRow("signed by the caFile's authority")
        << u"server.der"_s << u"localhost"_s << u"ca.pem"_s << QString();
    QTest::newRow("an address the certificate holds")
        << u"server.der"_s << u"127.0.0.1"_s << u"ca.pem"_s << QString();
    QTest::newRow("another host name") << u"server.der"_s << u"imap.example.com"_s << u"ca.pem"_s
                                       << u"证书不属于 imap.example.com"_s;
    QTest::newRow("another address")
        << u"server.der"_s << u"127.0.0.2"_s << u"ca.pem"_s << u"证书不属于 127.0.0.2"_s;
    // The authority is made anew in each run, so no system store can know it.
    QTest::newRow("authority not trusted without caFile")
        << u"server.der"_s << u"localhost"_s << QString() << u"不是由受信任的机构签发"_s;
    QTest::newRow("signed by itself")
        << u"self.der"_s << u"localhost"_s << u"ca.pem"_s << u"不是由受信任的机构签发"_s;
    QTest::newRow("caFile that holds no certificate")
        << u"server.der"_s << u"localhost"_s << u"not.pem"_s << u"不是可用的 PEM 证书文件"_s;
    QTest::newRow("no certificate shown")
        << QString() << u"localhost"_s << u"ca.pem"_s << u"服务器没有出示证书"_s;
    // san.ext is the text file written in initTestCase(): readable and not empty, but not DER.
    QTest::newRow("not a certificate")
        << u"san.ext"_s << u"localhost"_s << u"ca.pem"_s << u"无法解读"_s;
}

void TestCertificateCheck::check() {
    QFETCH(QString, certificate);
    QFETCH(QString, host);
    QFETCH(QString, caFile);
    QFETCH(QString, problem);
    std::vector<QByteArray> chain;
    if (!certificate.isEmpty())
        chain.push_back(der(certificate));
    // An empty caFile must stay empty, since path() would turn it into the temporary folder's own
    // path.
    const QString found =
        checkServerCertificate(chain, host, caFile.isEmpty() ? QString() : path(caFile));
    // Every string contains the empty one, so a row expecting success needs its own check.
    if (problem.isEmpty())
        QVERIFY2(found.isEmpty(), qPrintable(found));
    else
        QVERIFY2(found.contains(problem), qPrintable(found));
}

QTEST_GUILESS_MAIN(TestCertificateCheck)
#include "tst_certificatecheck.moc"
