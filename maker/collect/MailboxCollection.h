#pragma once

#include "maker/mailbox/MailboxSync.h"

#include <QString>

#include <functional>

class ImapCancel;
class RequestArchive;
struct MailboxSettings;

struct MailboxCollection {
    bool attempted = false; // the session was opened and the folder read
    SyncOutcome outcome;
    QString failure; // why the mailbox could not be read, or not to its end (Chinese)
    // A reading that was not to ask for the password found none it could use: nothing was read.
    bool passwordMissing = false;
    // The reply account's Sent folder, when a desk's reading reads it after the mailbox: the
    // answers found in it, and why it could not be read (Chinese; empty when it was).
    int sentAnswers = 0;
    QString sentFailure;
};

// Opens a read-only session on the mailbox with `password` and brings the archive up to date with
// its folder, each mail read as the collect tool reads it. What the collect command and the desk
// both do; what it fetched before a failure or a cancel stays in the archive. `progress` hears of
// each stage, then of each mail fetched; `cancel` ends the connection at once, from any thread.
// `names` words the failure as imapFailureText does. The password is wiped after the login: move
// it in, so that no other string shares its characters.
MailboxCollection collectMailbox(const MailboxSettings& settings, QString password,
                                 RequestArchive& archive,
                                 const std::function<void(const SyncProgress&)>& progress = {},
                                 SyncLimits limits = {}, ImapCancel* cancel = nullptr,
                                 QString (*names)(QStringView key) = nullptr);

// The same for the reply account's Sent folder (`sentFolder`: its IMAP side, its folder the one
// the maker named): the folder the server marks \Sent when it marks one (whatever its name in the
// account's language: "已发送", "Sent Messages" …), else the one named; read-only, only what is
// new, each mail joined to the request it answers, whichever mail program sent it, and nothing
// else of it kept.
MailboxCollection collectSentFolder(const MailboxSettings& sentFolder, QString password,
                                    RequestArchive& archive,
                                    const std::function<void(const SyncProgress&)>& progress = {},
                                    SyncLimits limits = {}, ImapCancel* cancel = nullptr,
                                    QString (*names)(QStringView key) = nullptr);
