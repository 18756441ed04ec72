// The entry point of the delivery module (see DeliveryModule.h).
#include "mail/DeliveryModule.h"

#include "mail/SendMail.h"

#include <QtGlobal>

#include <exception>
#include <type_traits>

extern "C" Q_DECL_EXPORT bool
sampleRequestSendMail(const MailSettings& settings, const QString& subject, const QString& bodyText,
                      const std::function<void(const QString&)>& showMessage, QString* error) {
    try {
        return SendMail(settings, subject, bodyText, showMessage);
    } catch (const std::exception& failure) {
        *error = QString::fromUtf8(failure.what());
        return false;
    }
}

static_assert(std::is_same_v<decltype(&sampleRequestSendMail), SendMailEntry>);
