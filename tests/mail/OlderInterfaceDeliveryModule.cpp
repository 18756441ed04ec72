// A delivery module of this very build folder and version, built on an older interface of the
// module (older-interface/mail/DeliveryModule.h). Called with today's arguments it would take a
// mail for a subject: the program must refuse it before calling anything in it.
#include "mail/DeliveryModule.h"

#include <cstdlib>
#include <type_traits>

extern "C" {
Q_DECL_EXPORT extern const char sampleRequestBuildIdentity[];
Q_DECL_EXPORT bool sampleRequestSendMail(const MailSettings& settings, const QString& subject,
                                         const QString& bodyText,
                                         const std::function<void(const QString&)>& showMessage,
                                         QString* error);
}

const char sampleRequestBuildIdentity[] = SAMPLE_DELIVERY_IDENTITY;

bool sampleRequestSendMail(const MailSettings&, const QString&, const QString&,
                           const std::function<void(const QString&)>&, QString*) {
    std::abort();
}

static_assert(std::is_same_v<decltype(&sampleRequestSendMail), SendMailEntry>);
