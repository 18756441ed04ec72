#pragma once

#include "maker/archive/ReceivedRequest.h"
#include "request/RequestMail.h"

#include <QString>

// Where the maker's answer to a request goes. The mail itself is no guide: the customer's program
// sends from the maker's own account and names the customer only in Reply-To, which it leaves out
// when 邮箱 is not one plain address; so its From is the maker's own mailbox.
struct ReplyAddress {
    enum class Source { Email, CompanyEmail, None };
    Source source = Source::None;
    QString address; // empty for None
};

// 邮箱 when it holds one plain address, else 企业邮箱 when that does, else none; never the mail's
// sender.
ReplyAddress replyAddressOf(const RequestTexts& texts);

// For the maker: the address and, when it is not 邮箱, where it came from; or why there is none.
QString replyAddressText(const ReplyAddress& reply);

// “回复：” and the request's subject.
QString replySubject(const RequestTexts& texts);

// The request's whole text as the mail carried it (labels and values, memos whole), after the
// date it was sent and the address an answer goes to; line breaks as LF.
QString requestText(const ReceivedRequest& request);

// An answer to paste into web mail: a greeting to the applicant, room for the maker's words and
// the request quoted below, as a mail program's reply would hold it.
QString replyText(const ReceivedRequest& request);
