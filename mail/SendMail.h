#pragma once

#include "mail/MailSettings.h"
#include "mail/OutgoingMail.h"

#include <QString>

#include <functional>

// Delivers one request mail to settings.recipientAddress over a fresh connection, and tells the
// user how it went through showMessage (modal: it returns when the user has read the message).
// Blocks the caller, running a nested event loop until delivery has ended; every wait is bounded
// by settings.timeoutSeconds. Returns true only when the server accepted the message.
//
// Throws std::runtime_error (a Chinese text, nothing secret in it) when the enciphered sender
// address cannot be deciphered; the connection is closed by then.
bool SendMail(const MailSettings& settings, const OutgoingMail& mail,
              const std::function<void(const QString&)>& showMessage);
