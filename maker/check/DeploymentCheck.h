#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

// One line of the check's report.
struct CheckLine {
    enum class Mark {
        Passed,
        Failed,
        Skipped,  // could not be checked because an earlier step failed
        Progress, // a sign of life before a step that may take a while
        Warning,  // something the maker should know; it does not fail the check
    };
    Mark mark;
    QString step;   // short name of the step
    QString detail; // what was found
    QString advice; // what to do, for a failed step
};

struct DeploymentCheckOptions {
    QString folder; // the folder that will be shipped: config.xml and mail.ini
    bool sendTest = false;
    QDateTime now = QDateTime::currentDateTime();
    // The lines of the request window that would cut a mailbox address (linesCuttingMailbox,
    // which measures in the window's fonts); recipientAddress is not measured without it.
    std::function<QStringList(const QString& mailbox)> linesCuttingMailbox;
    // How the lines name what mail.ini holds (an IniKeyNames, mail/MailSettingsFile.h): without
    // names, by its keys and values (host, tls=implicit), for the maker who edits the file; the
    // desk passes accountFieldName, and its lines speak of the account form's fields instead.
    QString (*keyNames)(QStringView key) = nullptr;
};

// Checks a deployment as the program would see it: config.xml (ConfigXmlCheck.h), mail.ini
// (MailIniCheck.h), the SMTP server with the deciphered account (ServerCheck.h: logged in, then
// RSET and QUIT, nothing sent), and with sendTest one test request mail. Reports each step as it
// ends; returns true when every step passed (warnings do not count). What the server says is
// reported only before the login begins (greeting, EHLO, STARTTLS); from AUTH on, only reply codes,
// since a server may echo the account in any encoding. Warns of what passes yet would reach every
// customer: an empty pick-list entry, a stored sendDateTime, a mailbox address the window cuts.
// Ends with a warning that the enciphering hides the account from casual eyes only.
bool checkDeployment(const DeploymentCheckOptions& options,
                     const std::function<void(const CheckLine&)>& report);
