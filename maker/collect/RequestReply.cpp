/*
 * Chooses whom to answer and composes the texts around a request. The address is looked for afresh
 * from the request's fields each time, and replyText quotes what requestText gives, so a change to
 * that text shows in the reply as well.
 */
#include "maker/collect/RequestReply.h"

#include "mail/PlainAddress.h"
#include "request/RequestBody.h"

using namespace Qt::StringLiterals;

// The applicant's own address wins; the company's is tried only when the first field yields none.
ReplyAddress replyAddressOf(const RequestTexts& texts) {
    if (QString address = plainAddressIn(texts.*requestField(u"applicantEmail").text);
        !address.isEmpty())
        return {ReplyAddress::Source::Email, address};
    if (QString address = plainAddressIn(texts.*requestField(u"companyEmail").text);
        !address.isEmpty())
        return {ReplyAddress::Source::CompanyEmail, address};
    return {};
}

QString replyAddressText(const ReplyAddress& reply) {
    switch (reply.source) {
    case ReplyAddress::Source::Email:
        return reply.address;
    case ReplyAddress::Source::CompanyEmail:
        return u"%1（“邮箱”不是一个邮件地址，这是企业邮箱）"_s.arg(reply.address);
    case ReplyAddress::Source::None:
        break;
    }
    return u"（无：“邮箱”和“企业邮箱”都不是一个邮件地址）"_s;
}

QString replySubject(const RequestTexts& texts) {
    return u"回复："_s + composeRequestSubject(texts);
}

QString requestText(const ReceivedRequest& request) {
    QString text = u"发送时间：%1\n回复地址：%2\n\n"_s.arg(
        request.sent.isValid() ? request.sent.toLocalTime().toString(u"yyyy-MM-dd HH:mm:ss"_s)
                               : u"（无）"_s,
        replyAddressText(replyAddressOf(request.texts)));
    // Bare '\n' throughout: replyText splits at it, and a '\r' left over would end each quoted
    // line and keep empty lines from being seen as empty.
    return text + QString(composeRequestBody(request.texts)).replace(u"\r\n"_s, u"\n"_s);
}

QString replyText(const ReceivedRequest& request) {
    const QString applicant = (request.texts.*requestField(u"applicant").text).trimmed();
    QString text = (applicant.isEmpty() ? u"您好："_s : u"%1，您好："_s.arg(applicant)) +
                   u"\n\n感谢您申请样品。\n\n\n"_s;
    // An empty line becomes ">" alone, without a trailing space; others get "> " in front.
    for (const QString& line : requestText(request).split(u'\n'))
        text += (line.isEmpty() ? u">"_s : u"> "_s + line) + u'\n';
    return text;
}
