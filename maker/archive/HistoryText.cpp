/*
 * Words the entries of a request's history and the mails joined to it as Chinese text for display.
 * historyWhat() picks the wording by the entry's kind and leaves changes from one value to another
 * to change(), which shows an empty side as 无. joinedMessageWhat() builds its text from a heading
 * with the subject, then the body and the attachments when there are some.
 */
#include "maker/archive/HistoryText.h"

using namespace Qt::StringLiterals;

namespace {

QString orNone(const QString& text) {
    return text.isEmpty() ? u"无"_s : text;
}

QString change(const QString& what, const HistoryEntry& entry) {
    // Both values go in through one arg() call, so a "%2" inside a stored text stays as written.
    return u"%1：%2 → %3"_s.arg(what, orNone(entry.before), orNone(entry.after));
}

} // namespace

QString historyWhat(const HistoryEntry& entry) {
    switch (entry.kind) {
    case HistoryEntry::Kind::State: {
        QString line = change(u"状态"_s, entry);
        if (!entry.detail.isEmpty())
            // The outcome goes with 已完成, the reason with 已拒绝.
            line += (entry.after == stateText(RequestState::Done) ? u"（结果：%1）"_s
                                                                  : u"（原因：%1）"_s)
                        .arg(entry.detail);
        return line;
    }
    case HistoryEntry::Kind::Owner:
        return change(u"负责人"_s, entry);
    case HistoryEntry::Kind::FollowUp:
        return change(u"下次跟进"_s, entry);
    case HistoryEntry::Kind::Shipment:
        return u"寄样：%1"_s.arg(orNone(entry.after));
    case HistoryEntry::Kind::Note:
        return u"备注：%1"_s.arg(entry.detail);
    case HistoryEntry::Kind::FirstContact:
        break;
    }
    // Reached for a first contact, whose moment is stored as ISO text in `after`; when that cannot
    // be parsed, the label stands alone.
    const QDateTime contact = QDateTime::fromString(entry.after, Qt::ISODate);
    return contact.isValid()
               ? u"首次联系：%1"_s.arg(contact.toLocalTime().toString(u"yyyy-MM-dd HH:mm"_s))
               : u"首次联系"_s;
}

QString historyWhen(const HistoryEntry& entry) {
    return entry.at.toLocalTime().toString(u"yyyy-MM-dd HH:mm"_s);
}

// The unit is chosen before rounding: 2970 bytes give 2970 / 1024 = "2.9 KB", and 1048575, one
// byte short of a megabyte, gives "1024.0 KB".
QString attachmentSizeText(qint64 bytes) {
    if (bytes < 1024)
        return u"%1 字节"_s.arg(bytes);
    if (bytes < 1024 * 1024)
        return u"%1 KB"_s.arg(double(bytes) / 1024, 0, 'f', 1);
    return u"%1 MB"_s.arg(double(bytes) / (1024 * 1024), 0, 'f', 1);
}

QString joinedMessageWhat(const JoinedMessage& message) {
    using Source = JoinedMessage::Source;
    QString heading;
    if (message.direction == JoinedMessage::Direction::Customer)
        heading = u"客户回复"_s;
    else
        heading = message.source == Source::Desk ? u"已回复（从本程序发出）"_s
                                                 : u"已回复（在发件箱中找到）"_s;
    QString text = u"%1：%2"_s.arg(heading, orNone(message.subject));
    if (!message.text.isEmpty())
        text += u'\n' + message.text;
    if (!message.attachments.empty()) {
        QStringList names;
        for (const AttachmentNote& attachment : message.attachments)
            names << u"%1（%2）"_s.arg(attachment.name, attachmentSizeText(attachment.size));
        text += u"\n附件："_s + names.join(u"、"_s);
    }
    return text;
}
