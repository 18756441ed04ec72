#pragma once

#include "maker/archive/RequestArchive.h"

#include <QDateTime>
#include <QString>

// Requests as the mailbox's reading hands them to the archive, for the tests of the maker's work
// on them.
struct TestRequest {
    QString company = QStringLiteral("星河电子");
    QString mobile = QStringLiteral("13800138000");
    QString mail = QStringLiteral("wang@example.com");
    QDateTime sent = {};
    QDateTime arrived = {};
    QString province = {};
};

// The mail of a test request, told apart from every other by `uid`.
inline ArchiveMail testMail(quint32 uid, const TestRequest& shape) {
    ArchiveMail mail;
    ReceivedRequest& reading = mail.request;
    reading.kind = ReceivedRequest::Kind::Request;
    reading.messageId = QStringLiteral("%1@example.com").arg(uid);
    reading.sent = shape.sent;
    reading.arrived = shape.arrived;
    reading.replyAddress = QStringLiteral("maker@example.com");
    reading.texts.edt_Company = shape.company;
    reading.texts.edt_Phone = shape.mobile;
    reading.texts.edt_EMail = shape.mail;
    reading.texts.edt_Proposer = QStringLiteral("王工");
    reading.texts.cbb_Region1 = shape.province;
    reading.origin = {
        QStringLiteral("maker@imap.example.com:993"), QStringLiteral("INBOX"), 7, uid, {}};
    mail.raw = "mail " + QByteArray::number(uid);
    mail.size = mail.raw.size();
    return mail;
}

// Stores the requests, one batch; the ids they got, in that order (the archive's ids follow the
// order stored).
inline std::vector<qint64> storeRequests(RequestArchive& archive,
                                         const std::vector<TestRequest>& shapes,
                                         quint32 firstUid = 1) {
    std::vector<ArchiveMail> mails;
    for (const TestRequest& shape : shapes)
        mails.push_back(testMail(firstUid++, shape));
    const qint64 before = archive.mailCount();
    if (archive.store(mails).added != int(shapes.size()))
        return {};
    std::vector<qint64> ids;
    for (qint64 id = before + 1; id <= before + qint64(shapes.size()); ++id)
        ids.push_back(id);
    return ids;
}
