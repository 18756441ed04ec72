/*
 * Decides which request a mail answers from its headers and subject, through the look-ups the
 * caller hands in. answeredRequest() tests for a forward first, then tries In-Reply-To, References
 * and the numbers found in the subject, and returns at the first that decides. Message-IDs go
 * through bareMessageId() before they are compared or looked up.
 */
#include "maker/archive/ReplyThreading.h"

#include "maker/archive/ReferenceNumber.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

QString bareMessageId(QString id) {
    id = id.trimmed();
    if (id.startsWith(u'<'))
        id.remove(0, 1);
    if (id.endsWith(u'>'))
        id.chop(1);
    return id.trimmed();
}

QStringList referenceNumbersIn(const QString& text) {
    // Not inside a longer run of letters or digits: "XSR-20270104-00012" names nothing.
    static const QRegularExpression number(u"(?<![0-9A-Za-z])SR-[0-9]{8}-[0-9]{4,}(?![0-9])"_s);
    QStringList numbers;
    for (const QRegularExpressionMatch& match : number.globalMatch(text)) {
        const QString found = match.captured();
        // The pattern checks only the digits' count; referenceParts() drops an impossible day such
        // as SR-20271301-0001.
        if (referenceParts(found) && !numbers.contains(found))
            numbers << found;
    }
    return numbers;
}

// Only the start counts, after at most one bracketed tag: "[x] Fwd: a" is a forward, "Re: Fwd: a"
// is not.
bool isForwardSubject(const QString& subject) {
    // A mail program writes its prefix before the subject it passes on, in its own language:
    // "Fw:", "FW:", "Fwd:", "转发：", "轉寄:"; the colon half-width or full-width.
    static const QRegularExpression forward(
        u"^\\s*(?:\\[[^\\]]*\\]\\s*)?(?:fwd?|转发|轉發|转寄|轉寄)\\s*[:：]"_s,
        QRegularExpression::CaseInsensitiveOption);
    return forward.match(subject).hasMatch();
}

ThreadMatch answeredRequest(const ThreadHeaders& mail, const ThreadLookup& lookup) {
    using Rule = ThreadMatch::Rule;
    if (isForwardSubject(mail.subject))
        return {Rule::Forward, 0};
    const QString own = bareMessageId(mail.messageId);
    const auto requestOf = [&](const QString& id) -> std::optional<qint64> {
        const QString bare = bareMessageId(id);
        if (bare.isEmpty() || bare == own || !lookup.byMessageId)
            return std::nullopt;
        return lookup.byMessageId(bare);
    };
    for (const QString& id : mail.inReplyTo) {
        if (const std::optional<qint64> request = requestOf(id))
            return {Rule::InReplyTo, *request};
    }
    // The list is oldest first, so it is walked backwards: of A, B, C, C is looked up first.
    for (auto id = mail.references.crbegin(); id != mail.references.crend(); ++id) {
        if (const std::optional<qint64> request = requestOf(*id))
            return {Rule::References, *request};
    }
    if (!lookup.byReference)
        return {};
    std::optional<qint64> named;
    for (const QString& number : referenceNumbersIn(mail.subject)) {
        const std::optional<qint64> request = lookup.byReference(number);
        // Unknown numbers are passed over, and two numbers of the same request are no conflict.
        if (!request || request == named)
            continue;
        if (named)
            return {Rule::TwoRequests, 0};
        named = request;
    }
    return named ? ThreadMatch{Rule::Subject, *named} : ThreadMatch{};
}
