#pragma once

// The delivery module's entry as it was before the request mail travelled as one OutgoingMail:
// subject and body apart. Only the module that tests/mail/OlderInterfaceDeliveryModule.cpp builds
// on it sees this header.
#include "mail/MailSettings.h"

#include <QString>
#include <QtGlobal>

#include <functional>

using SendMailEntry = bool (*)(const MailSettings& settings, const QString& subject,
                               const QString& bodyText,
                               const std::function<void(const QString&)>& showMessage,
                               QString* error);

#define SAMPLE_DELIVERY_IDENTITY SAMPLE_BUILD_IDENTITY ", Qt " QT_VERSION_STR
