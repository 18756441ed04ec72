#pragma once

#include "mail/MailSettings.h"

#include <QString>

#include <functional>

// Delivery as a module of its own, sample-request-mail beside the program, which the program
// loads at its first send: it starts without Qt Network and the TLS, Kerberos and proxy
// libraries behind it. The module's one entry point runs SendMail. An exception SendMail throws
// comes back as its text in *error, since exceptions do not cross the module's C boundary.
using SendMailEntry = bool (*)(const MailSettings& settings, const QString& subject,
                               const QString& bodyText,
                               const std::function<void(const QString&)>& showMessage,
                               QString* error);

inline constexpr char sendMailEntryName[] = "sampleRequestSendMail";
