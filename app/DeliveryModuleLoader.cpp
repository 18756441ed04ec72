// The program's SendMail runs the one of the delivery module beside the program (see
// mail/DeliveryModule.h). Linked into the program ahead of samplecore, this definition keeps
// samplecore's SendMail, and with it Qt Network, out of the executable.
#include "app/DeliveryModuleLoader.h"

#include "mail/DeliveryModule.h"
#include "mail/SendMail.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>

#include <stdexcept>

using namespace Qt::StringLiterals;

bool sendMailThrough(const QString& modulePath, const MailSettings& settings,
                     const QString& subject, const QString& bodyText,
                     const std::function<void(const QString&)>& showMessage) {
    // Loading a module that is loaded already only counts it; nothing unloads it.
    QLibrary module(modulePath);
    const auto entry = reinterpret_cast<SendMailEntry>(module.resolve(sendMailEntryName));
    if (!entry) {
        throw std::runtime_error(
            u"无法载入邮件发送模块 %1，请重新安装本程序。（%2）"_s
                .arg(QDir::toNativeSeparators(modulePath), module.errorString())
                .toStdString());
    }
    QString error;
    const bool sent = entry(settings, subject, bodyText, showMessage, &error);
    if (!error.isEmpty())
        throw std::runtime_error(error.toStdString());
    return sent;
}

bool SendMail(const MailSettings& settings, const QString& subject, const QString& bodyText,
              const std::function<void(const QString&)>& showMessage) {
    return sendMailThrough(QCoreApplication::applicationDirPath() + u"/sample-request-mail"_s,
                           settings, subject, bodyText, showMessage);
}
