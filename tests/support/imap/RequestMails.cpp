#include "RequestMails.h"

#include "mail/MimeMessage.h"
#include "request/RequestBody.h"

#include <QDateTime>
#include <QHash>

using namespace Qt::StringLiterals;

QString numberedCompany(int n) {
    return u"测试公司 %1"_s.arg(n);
}

QByteArray numberedRequestMail(int n) {
    // The same mail each time it is asked for: its Message-ID is drawn when it is composed.
    static QHash<int, QByteArray> composed;
    if (const auto found = composed.constFind(n); found != composed.cend())
        return *found;
    // Every field filled with its own name and the number, the company as the tests look for it.
    RequestTexts texts;
    for (const RequestField& field : requestFields)
        texts.*field.text = u"%1 %2"_s.arg(field.name).arg(n);
    texts.edt_Company = numberedCompany(n);
    texts.mmo_Brief = u"第 %1 份申请的项目简介，\r\n有两行。\r\n"_s.arg(n);
    texts.edt_EMail = u"customer%1@example.com"_s.arg(n);
    const OutgoingMail mail = composeRequestMail(texts);
    const QDateTime sent = QDateTime(QDate(2024, 3, 1), QTime(8, 0), Qt::UTC).addSecs(60LL * n);
    return composed[n] = composeMessage({u"requests@example.com"_s, u"samples@example.com"_s,
                                         mail.subject, mail.bodyText, mail.replyTo},
                                        sent);
}
