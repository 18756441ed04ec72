#include "desk/ReplyLink.h"

#include "request/RequestBody.h"

using namespace Qt::StringLiterals;

QUrl replyLink(const RequestRow& request) {
    const QString address = request.replyAddress.trimmed();
    if (address.isEmpty())
        return {};
    const QString subject = u"回复："_s + composeRequestSubject(request.texts);
    // toPercentEncoding leaves only unreserved characters as they are: '@' in the address is
    // kept readable, everything else that could end the address or the header is encoded.
    return QUrl::fromEncoded("mailto:" + QUrl::toPercentEncoding(address, "@") +
                             "?subject=" + QUrl::toPercentEncoding(subject));
}

QString requestText(const RequestRow& request) {
    QString text = u"发送时间：%1\n回复地址：%2\n\n"_s.arg(
        request.sent.isValid() ? request.sent.toLocalTime().toString(u"yyyy-MM-dd HH:mm:ss"_s)
                               : u"（无）"_s,
        request.replyAddress);
    return text + QString(composeRequestBody(request.texts)).replace(u"\r\n"_s, u"\n"_s);
}
