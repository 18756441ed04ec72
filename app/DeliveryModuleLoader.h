#pragma once

#include "mail/MailSettings.h"

#include <QString>

#include <functional>

// SendMail of the delivery module at modulePath (a path without the file's suffix), loaded at
// the first call and kept loaded. Throws std::runtime_error with a text for the user when the
// module cannot be loaded, and as SendMail does.
bool sendMailThrough(const QString& modulePath, const MailSettings& settings,
                     const QString& subject, const QString& bodyText,
                     const std::function<void(const QString&)>& showMessage);
