#pragma once

#include "mail/MailSettings.h"
#include "mail/OutgoingMail.h"

#include <QString>

#include <functional>

// SendMail (mail/SendMail.h) of the delivery module in moduleFolder, loaded at the first call and
// kept loaded. Only that folder's sample-request-mail.so (.dll on Windows) is loaded, and only
// when it comes from this very build. Throws std::runtime_error with a text for the user when
// the module cannot be used, and as SendMail does.
bool sendMailThrough(const QString& moduleFolder, const MailSettings& settings,
                     const OutgoingMail& mail,
                     const std::function<void(const QString&)>& showMessage);

// The program's delivery: sendMailThrough the module beside the program.
bool sendMailThroughModule(const MailSettings& settings, const OutgoingMail& mail,
                           const std::function<void(const QString&)>& showMessage);
