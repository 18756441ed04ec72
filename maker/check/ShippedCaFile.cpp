/*
 * Decides whether a deployment's root certificate file may be given to customers, and reads it if
 * so. The checks run in a fixed order, from where the file lies to what it holds, and the first
 * that fails ends the reading with a problem and an advice but no bytes. Bytes reach the caller
 * without a problem only through the last return, once at least one certificate was read.
 */
#include "maker/check/ShippedCaFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSslCertificate>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// A bundle of every public root is about 200 KB.
constexpr qint64 largestCaFile = 4 * 1024 * 1024;

const QString pemAdvice = u"{caFile} 应指向发布文件夹里一个 PEM 格式的证书文件（相对程序文件夹"
                          u"的路径，例如 ca.pem）。DER 格式的证书可以这样转换：openssl x509 "
                          u"-inform DER -in 证书.cer -out ca.pem"_s;

// A private key's PEM header, whatever its kind: PKCS#8 (plain or encrypted), RSA, EC, DSA,
// OpenSSH.
bool holdsPrivateKey(const QByteArray& bytes) {
    // The middle part may be empty, so both BEGIN PRIVATE KEY and BEGIN RSA PRIVATE KEY match.
    static const QRegularExpression header(u"-----BEGIN [A-Z0-9 ]*PRIVATE KEY-----"_s,
                                           QRegularExpression::CaseInsensitiveOption);
    // Latin-1 turns each byte into one character, so binary content around a header cannot hide
    // it.
    return header.match(QString::fromLatin1(bytes)).hasMatch();
}

ShippedCaFile refusal(const QString& problem, const QString& advice = pemAdvice) {
    return {{}, 0, problem, advice};
}

} // namespace

bool liesInside(const QString& path, const QString& folder) {
    // canonicalFilePath() resolves links and is empty for a path that does not exist.
    const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
    const QString canonicalPath = QFileInfo(path).canonicalFilePath();
    if (canonicalFolder.isEmpty() || canonicalPath.isEmpty())
        return false;
    // From /d/out, the file /d/ca.pem is "../ca.pem" and lies outside, while /d/out/..ca.pem is
    // "..ca.pem" and lies inside; hence the test for "../" and not for two dots alone. On Windows
    // a path on another drive stays absolute.
    const QString relative = QDir(canonicalFolder).relativeFilePath(canonicalPath);
    return !QDir::isAbsolutePath(relative) && relative != u".."_s && !relative.startsWith(u"../"_s);
}

ShippedCaFile readShippedCaFile(const QString& folder, const QString& path) {
    const QString shown = QDir::toNativeSeparators(path);
    const QFileInfo file(path);
    if (!file.isFile())
        return refusal(u"根证书文件 %1 不存在"_s.arg(shown));
    if (!liesInside(path, folder)) {
        const QString target = file.canonicalFilePath();
        const QString where = QDir::cleanPath(file.absoluteFilePath()) == target
                                  ? QString()
                                  : u"（它实际是 %1）"_s.arg(QDir::toNativeSeparators(target));
        return refusal(u"根证书文件 %1 不在发布文件夹里%2"_s.arg(shown, where),
                       u"客户的程序只在自己的文件夹里找它：请把证书文件本身（不是链接）复制进"
                       u"发布文件夹，{caFile} 写相对路径，例如 ca.pem。"_s);
    }
    QFile source(path);
    if (!source.open(QIODevice::ReadOnly))
        return refusal(u"无法读取根证书文件 %1：%2"_s.arg(shown, source.errorString()));
    if (source.size() > largestCaFile)
        return refusal(u"根证书文件 %1 超过 %2 MB，不像证书文件"_s.arg(shown).arg(largestCaFile /
                                                                                  (1024 * 1024)));
    ShippedCaFile read;
    read.bytes = source.read(largestCaFile + 1);
    // read() returns just the bytes it got, so a failure midway shows only here; without this a
    // file cut short could pass.
    if (source.error() != QFileDevice::NoError)
        return refusal(u"无法读取根证书文件 %1：%2"_s.arg(shown, source.errorString()));
    // Must come before the certificates are counted: a file with a certificate and its key would
    // pass that count.
    if (holdsPrivateKey(read.bytes))
        return refusal(u"根证书文件 %1 含有私钥（-----BEGIN … PRIVATE KEY-----），"
                       u"它会随安装程序发给每个客户"_s.arg(shown),
                       u"根证书文件里只放证书（-----BEGIN CERTIFICATE----- 那几段），私钥留在"
                       u"服务器上。若这个私钥已经随安装程序发出去了，请为服务器换一对新的密钥"
                       u"和证书。"_s);
    // A key or a PKCS#12 bundle in binary form holds zero bytes; PEM text never does.
    if (read.bytes.contains('\0'))
        return refusal(u"根证书文件 %1 不是文本格式（PEM）的证书文件"_s.arg(shown));
    const QList<QSslCertificate> certificates = QSslCertificate::fromData(read.bytes, QSsl::Pem);
    // Entries that are null do not count, and one usable certificate is enough. The parsed list
    // serves the count alone; the bytes stay as read.
    read.certificates = std::count_if(certificates.begin(), certificates.end(),
                                      [](const QSslCertificate& c) { return !c.isNull(); });
    if (read.certificates == 0)
        return refusal(u"根证书文件 %1 里没有 PEM 证书"_s.arg(shown));
    return read;
}
