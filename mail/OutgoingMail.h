#pragma once

#include <QString>

// What the caller puts into one request mail; the account it goes from and the recipient come
// from MailSettings. It crosses into the delivery module (mail/DeliveryModule.h) as it is.
struct OutgoingMail {
    QString subject;  // any text
    QString bodyText; // lines broken by CR LF
    // Where the maker's answer should go. The mail carries it as Reply-To only when it holds one
    // plain address (mail/PlainAddress.h), white space around it left off; any other text leaves
    // the mail without a Reply-To.
    QString replyTo = {};
    // A mail sent only to try the settings out, marked by testMailHeader so that the collecting
    // tool leaves it out of the table of requests.
    bool markedAsTest = false;
};

// The header field that marks a test mail, and its value.
inline constexpr char testMailHeader[] = "X-Sample-Request-Test";
inline constexpr char testMailHeaderValue[] = "yes";
