#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// What of a mail's headers says which mail it answers.
struct ThreadHeaders {
    QString messageId;      // without angle brackets
    QStringList inReplyTo;  // the Message-IDs of In-Reply-To, without angle brackets
    QStringList references; // of References, oldest first, without angle brackets
    QString subject;        // decoded
};

// How the archive answers the rules' two questions: the request a Message-ID belongs to (the
// request mail's own, or one of the mails already joined to a request), and the request of a
// reference number.
struct ThreadLookup {
    std::function<std::optional<qint64>(const QString& messageId)> byMessageId;
    std::function<std::optional<qint64>(const QString& reference)> byReference;
};

struct ThreadMatch {
    enum class Rule {
        None,       // answers no request the archive holds
        InReplyTo,  // In-Reply-To names a mail of the request
        References, // References does
        Subject,    // the subject names its reference number
        Forward,    // a forward: passed on, not answered
        TwoRequests // the subject names more than one request, and no header decides
    };
    Rule rule = Rule::None;
    qint64 request = 0; // set for InReplyTo, References and Subject

    bool joined() const { return request != 0; }
};

// The request a mail answers, by these rules, the first that decides:
// 1. In-Reply-To naming the request mail, or a mail already joined to it (an answer to our answer);
// 2. References, the newest first: a mail program may keep only some of the chain;
// 3. the subject's reference numbers (SR-YYYYMMDD-NNNN), when they name one request the archive
//    holds: the answer of a web mail that keeps no headers. A subject naming two requests joins
//    neither, since one would hide the mail from the other.
// A forward (Fw:, Fwd:, 转发: …) passes a request on to someone, a colleague as a rule: it answers
// nobody, whatever it names. A mail's own Message-ID never makes it answer itself.
ThreadMatch answeredRequest(const ThreadHeaders& mail, const ThreadLookup& lookup);

// The reference numbers a text names, in order, each once.
QStringList referenceNumbersIn(const QString& text);

// Whether the subject is a forward's: its first prefix is one of forwarding.
bool isForwardSubject(const QString& subject);

// A Message-ID as the archive compares it: without surrounding space and angle brackets.
QString bareMessageId(QString id);
