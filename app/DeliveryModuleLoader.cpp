// The program's delivery runs SendMail of the delivery module beside the program (see
// mail/DeliveryModule.h), which keeps Qt Network out of the executable.
#include "app/DeliveryModuleLoader.h"

#include "mail/DeliveryModule.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

#include <cstring>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

[[noreturn]] void refuse(const QString& path, const QString& reason) {
    throw std::runtime_error(u"无法载入邮件发送模块 %1，请重新安装本程序。（%2）"_s
                                 .arg(QDir::toNativeSeparators(path), reason)
                                 .toStdString());
}

// Why the module's build identity is not the program's; empty when it is.
QString identityMismatch(QLibrary& module) {
    const auto* identity =
        static_cast<const char*>(reinterpret_cast<const void*>(module.resolve(buildIdentityName)));
    if (!identity)
        return u"该模块没有构建标识，不是本程序的模块"_s;
    // Read no further than an identity of ours could reach.
    constexpr std::size_t longest = 256;
    const QByteArray theirs(identity, qsizetype(qstrnlen(identity, longest)));
    if (theirs == SAMPLE_DELIVERY_IDENTITY)
        return {};
    return u"该模块来自另一次构建：%1；本程序：%2"_s.arg(
        QString::fromLatin1(theirs), QString::fromLatin1(SAMPLE_DELIVERY_IDENTITY));
}

} // namespace

bool sendMailThrough(const QString& moduleFolder, const MailSettings& settings,
                     const OutgoingMail& mail,
                     const std::function<void(const QString&)>& showMessage) {
    const QString path =
        QDir(moduleFolder).absoluteFilePath(QStringLiteral(DELIVERY_MODULE_FILE_NAME));
    // Given a file that is missing, QLibrary goes on to other names (lib in front, a suffix
    // behind), and takes what it finds there: only this one may be loaded.
    if (!QFileInfo(path).isFile())
        refuse(path, u"找不到该文件"_s);
    // Loading a module that is loaded already only counts it; nothing unloads a module in use.
    QLibrary module(path);
    if (!module.load())
        refuse(path, module.errorString());
    if (QFileInfo(module.fileName()) != QFileInfo(path)) {
        const QString loaded = module.fileName();
        module.unload();
        refuse(path, u"载入的是另一个文件：%1"_s.arg(QDir::toNativeSeparators(loaded)));
    }
    if (const QString mismatch = identityMismatch(module); !mismatch.isEmpty()) {
        module.unload();
        refuse(path, mismatch);
    }
    const auto entry = reinterpret_cast<SendMailEntry>(module.resolve(sendMailEntryName));
    if (!entry)
        refuse(path, module.errorString());
    QString error;
    const bool sent = entry(settings, mail, showMessage, &error);
    if (!error.isEmpty())
        throw std::runtime_error(error.toStdString());
    return sent;
}

bool sendMailThroughModule(const MailSettings& settings, const OutgoingMail& mail,
                           const std::function<void(const QString&)>& showMessage) {
    return sendMailThrough(QCoreApplication::applicationDirPath(), settings, mail, showMessage);
}
