/*
 * Looks a key, or a key and value such as tls=implicit, up in a fixed table by exact match; what
 * has no row comes back unchanged.
 */
#include "maker/check/AccountFieldNames.h"

#include <utility>

using namespace Qt::StringLiterals;

QString accountFieldName(QStringView key) {
    static const std::pair<QStringView, QString> names[] = {
        {u"host", u"发送服务器"_s},
        {u"port", u"端口"_s},
        {u"tls", u"加密方式"_s},
        {u"tls=starttls", u"加密方式“STARTTLS”"_s},
        {u"tls=implicit", u"加密方式“SSL/TLS”"_s},
        {u"tls=auto", u"加密方式“自动”"_s},
        {u"tls=none", u"加密方式“不加密”"_s},
        {u"userName", u"用户名"_s},
        {u"password", u"授权码"_s},
        {u"senderAddress", u"发件地址"_s},
        {u"recipientAddress", u"收件地址"_s},
        {u"caFile", u"证书文件"_s},
        {u"timeoutSeconds", u"等待时间"_s},
        // Not a field: saving draws a new one.
        {u"key", u"密钥"_s},
    };
    for (const auto& [name, field] : names) {
        if (name == key)
            return field;
    }
    // An unlisted pair such as tls=other comes back whole: it does not fall back to the row of
    // tls.
    return key.toString();
}
