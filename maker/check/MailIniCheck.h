#pragma once

#include "mail/MailSettings.h"
#include "mail/SmtpClient.h"

class CheckReport;

// What the check found in mail.ini: the settings as far as they could be read, and the account
// deciphered for the server.
struct MailIniFindings {
    MailSettings settings;
    SmtpClient::Envelope envelope;
    bool settingsUsable = false; // every value there and in range
    bool accountUsable = false;  // the account deciphers into what an account is made of
};

// mail.ini as the program would read it: its values, the recipient as the window shows it, the
// account deciphered with its key, the caFile as it would ship.
MailIniFindings checkMailIni(CheckReport& report);
