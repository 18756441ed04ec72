#pragma once

#include "maker/mailbox/ReplyAccount.h"
#include "maker/reply/ReplyMail.h"

#include <QString>

class ImapCancel;

// How an answer went.
struct ReplySendResult {
    bool sent = false;   // the SMTP server accepted it
    QString problem;     // why it was not sent, in Chinese; empty when sent
    bool copied = false; // a copy is in the account's Sent folder
    QString copyProblem; // why not, when sent but not copied (no IMAP server set: empty)
};

// Sends `reply` with the account over our SMTP client (the certificate checked, every wait
// bounded by the account's time limit), to its one recipient, then puts a copy into the Sent
// folder over IMAP (APPEND, marked read) when the account names an IMAP server. Blocks the
// calling thread, running an event loop of its own for the SMTP dialogue: call it from a worker
// thread. The password is used for the two logins and forgotten.
enum class SentCopy { InSentFolder, None };
ReplySendResult sendReply(const ReplyAccount& account, QString password, const ComposedReply& reply,
                          SentCopy copy = SentCopy::InSentFolder);
