#include "maker/collect/ReplyLink.h"

QUrl replyLink(const ReceivedRequest& request) {
    const QString address = replyAddressOf(request.texts).address;
    if (address.isEmpty())
        return {};
    // toPercentEncoding leaves only unreserved characters as they are: '@' in the address is
    // kept readable, everything else that could end the address or the header is encoded.
    return QUrl::fromEncoded("mailto:" + QUrl::toPercentEncoding(address, "@") +
                             "?subject=" + QUrl::toPercentEncoding(replySubject(request.texts)));
}
