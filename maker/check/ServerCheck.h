#pragma once

#include "mail/MailSettings.h"
#include "mail/SmtpClient.h"

class CheckReport;

// Connects and logs in with the deciphered account as SendMail does, then resets and quits
// without sending: true when the login passed (or the server offers none). What the server says
// is shown only before the login begins; from AUTH on, only reply codes.
bool checkServer(CheckReport& report, const MailSettings& settings,
                 const SmtpClient::Envelope& envelope);

// Sends one test request mail, marked as a test, as the customer's program would.
void sendTestMail(CheckReport& report, const MailSettings& settings);
