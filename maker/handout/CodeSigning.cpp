#include "maker/handout/CodeSigning.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

#ifdef SAMPLE_OSSLSIGNCODE_BUILT_IN
#include <QByteArrayList>
#include <QMutex>

#include <string>
#include <vector>
#include <windows.h>

extern "C" int osslsigncode_main(int argc, char** argv);
#endif

namespace {

[[maybe_unused]] QStringList signingArguments(const SigningIdentity& identity, const QString& in,
                                              const QString& out) {
    QStringList arguments{u"sign"_s, u"-pkcs12"_s, identity.pkcs12, u"-n"_s, identity.description,
                          u"-h"_s,   u"sha256"_s};
    if (!identity.timestampUrl.isEmpty())
        arguments << u"-ts"_s << identity.timestampUrl;
    arguments << u"-in"_s << in << u"-out"_s << out;
    return arguments;
}

QString failure(const QString& path, const QString& words) {
    return u"无法签名 %1：%2"_s.arg(QDir::toNativeSeparators(path), words.trimmed());
}

#ifdef SAMPLE_OSSLSIGNCODE_BUILT_IN
// osslsigncode keeps state of its own in globals: one signature at a time.
QMutex builtInSigner;

// osslsigncode opens its files with the narrow functions, which read a name in the system's
// code page: the short (8.3) name of an existing file says the same in ASCII wherever the
// volume keeps short names; elsewhere the code page's own form is the best there is.
QString narrowPath(const QString& path) {
    const std::wstring wide = QDir::toNativeSeparators(path).toStdWString();
    std::wstring shortName(MAX_PATH * 4, L'\0');
    const DWORD length =
        GetShortPathNameW(wide.c_str(), shortName.data(), static_cast<DWORD>(shortName.size()));
    if (length > 0 && length < shortName.size()) {
        shortName.resize(length);
        return QString::fromStdWString(shortName);
    }
    return QDir::toNativeSeparators(path);
}

QString runBuiltIn(const QString& path, const QString& out, const SigningIdentity& identity) {
#ifndef SAMPLE_OSSLSIGNCODE_TIMESTAMPS
    if (!identity.timestampUrl.isEmpty())
        return failure(path, u"这个版本不能加时间戳（没有内置 curl），请清空时间戳服务器"_s);
#endif
    // The output exists from here on, so that it has a short name too.
    if (QFile placeholder(out); !placeholder.open(QIODevice::WriteOnly))
        return failure(path, u"无法写入 %1"_s.arg(QDir::toNativeSeparators(out)));
    SigningIdentity narrow = identity;
    narrow.pkcs12 = narrowPath(identity.pkcs12);
    QStringList arguments = signingArguments(narrow, narrowPath(path), narrowPath(out));
    // In this process's memory only; no other process sees an argument list of a function call.
    arguments.insert(3, u"-pass"_s);
    arguments.insert(4, identity.password);
    QByteArrayList encoded{"osslsigncode"};
    for (const QString& argument : arguments)
        encoded.append(argument.toLocal8Bit());
    // OpenSSL takes a PKCS#12 password as UTF-8.
    encoded[5] = identity.password.toUtf8();
    std::vector<char*> argv;
    for (QByteArray& argument : encoded)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    const QMutexLocker lock(&builtInSigner);
    const int status = osslsigncode_main(static_cast<int>(encoded.size()), argv.data());
    for (QByteArray& argument : encoded)
        argument.fill('\0');
    return status == 0 ? QString() : failure(path, u"osslsigncode 返回 %1"_s.arg(status));
}
#endif

} // namespace

bool canSign() {
#ifdef Q_OS_WIN
#ifdef SAMPLE_OSSLSIGNCODE_BUILT_IN
    return true;
#else
    return false;
#endif
#else
    return !QStandardPaths::findExecutable(u"osslsigncode"_s).isEmpty();
#endif
}

QString signExecutable(const QString& path, const SigningIdentity& identity) {
    if (!QFile::exists(identity.pkcs12))
        return u"找不到证书文件 %1"_s.arg(QDir::toNativeSeparators(identity.pkcs12));
    const QString out = path + u".signed"_s;
    QFile::remove(out);
    QString problem;
#ifdef SAMPLE_OSSLSIGNCODE_BUILT_IN
    problem = runBuiltIn(path, out, identity);
#elif defined(Q_OS_WIN)
    problem = failure(path, u"这个版本没有内置 osslsigncode"_s);
#else
    QProcess signer;
    signer.setProcessChannelMode(QProcess::MergedChannels);
    QStringList arguments = signingArguments(identity, path, out);
    // The password through a pipe that only osslsigncode reads.
    arguments.insert(3, u"-readpass"_s);
    arguments.insert(4, u"/dev/stdin"_s);
    signer.start(u"osslsigncode"_s, arguments);
    if (!signer.waitForStarted())
        return failure(path, u"无法启动 osslsigncode（%1）"_s.arg(signer.errorString()));
    signer.write(identity.password.toUtf8());
    signer.closeWriteChannel();
    // A time-stamp server may take a while; osslsigncode gives up on it by itself.
    signer.waitForFinished(-1);
    if (signer.exitStatus() != QProcess::NormalExit || signer.exitCode() != 0)
        problem = failure(path, QString::fromUtf8(signer.readAll()).right(600));
#endif
    if (!problem.isEmpty()) {
        QFile::remove(out);
        return problem;
    }
    if (!QFile::remove(path) || !QFile::rename(out, path))
        return failure(path, u"无法替换原文件"_s);
    return {};
}
