#pragma once

#include "mail/MailSettings.h"
#include "mail/OutgoingMail.h"

#include <QString>
#include <QtGlobal>

#include <functional>

// Delivery as a module of its own, sample-request-mail beside the program, which the program
// loads at its first send: it starts without Qt Network and the TLS, Kerberos and proxy
// libraries behind it. The module's entry point runs SendMail. An exception SendMail throws
// comes back as its text in *error, since exceptions do not cross the module's C boundary.
using SendMailEntry = bool (*)(const MailSettings& settings, const OutgoingMail& mail,
                               const std::function<void(const QString&)>& showMessage,
                               QString* error);

inline constexpr char sendMailEntryName[] = "sampleRequestSendMail";

// The entry point takes the program's own MailSettings, OutgoingMail and QString: a module of
// another build or Qt may lay them out otherwise. So the module also exports, as a string under
// this name, the build it comes from, and the program calls nothing in a module whose build is not
// its own.
inline constexpr char buildIdentityName[] = "sampleRequestBuildIdentity";

// The identity of this build and interface; SAMPLE_BUILD_IDENTITY comes from
// cmake/DeliveryIdentity.cmake.
#define SAMPLE_DELIVERY_IDENTITY SAMPLE_BUILD_IDENTITY ", Qt " QT_VERSION_STR
