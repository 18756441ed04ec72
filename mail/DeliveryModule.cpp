// The entry points of the delivery module (see DeliveryModule.h).
#include "mail/DeliveryModule.h"

#include "mail/SendMail.h"

#include <exception>
#include <type_traits>

extern "C" {
// Data rather than a function: the program reads it without running any of the module's code.
Q_DECL_EXPORT extern const char sampleRequestBuildIdentity[];

Q_DECL_EXPORT bool sampleRequestSendMail(const MailSettings& settings, const OutgoingMail& mail,
                                         const std::function<void(const QString&)>& showMessage,
                                         QString* error);
}

const char sampleRequestBuildIdentity[] = SAMPLE_DELIVERY_IDENTITY;

bool sampleRequestSendMail(const MailSettings& settings, const OutgoingMail& mail,
                           const std::function<void(const QString&)>& showMessage, QString* error) {
    try {
        return SendMail(settings, mail, showMessage);
    } catch (const std::exception& failure) {
        *error = QString::fromUtf8(failure.what());
        return false;
    }
}

static_assert(std::is_same_v<decltype(&sampleRequestSendMail), SendMailEntry>);
