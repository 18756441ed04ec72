#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

// Where a request stands on its way to its end. The archive stores the number: never renumber.
// 新申请 → 已联系 → 已寄样 → 已完成, or 已拒绝 from any of them; a state may be set back to any
// other, the history keeps every step.
enum class RequestState {
    New = 0,       // 新申请: nothing done yet
    Contacted = 1, // 已联系: called or written to
    Shipped = 2,   // 已寄样: the sample is on its way (a Shipment)
    Done = 3,      // 已完成: with an outcome from the maker's list
    Refused = 4,   // 已拒绝: with a reason from the maker's list
};

// Every state, in the order the desk lists them.
inline constexpr std::array<RequestState, 5> requestStates{
    RequestState::New, RequestState::Contacted, RequestState::Shipped, RequestState::Done,
    RequestState::Refused};

// 新申请, 已联系, 已寄样, 已完成, 已拒绝.
QString stateText(RequestState state);
// The state of a stored number; nothing for a number no state has.
std::optional<RequestState> stateOfNumber(qint64 number);
// Whether the state needs a reason (已完成's outcome, 已拒绝's reason).
bool stateNeedsReason(RequestState state);

// The two lists the maker edits, kept in the archive so that every desk on it shares them.
// The archive stores the number: never renumber.
enum class ChoiceList {
    Outcomes = 0,       // 已完成's outcomes
    RefusalReasons = 1, // 已拒绝's reasons
};
// What a new or upgraded archive starts with.
QStringList defaultChoices(ChoiceList list);

// The sample as it was sent.
struct Shipment {
    QString carrier;        // 快递公司
    QString trackingNumber; // 快递单号
    QDate shippedOn;        // 寄出日期
    QString quantity;       // 寄出数量, as the maker typed it ("2 片", "1 盘")

    bool isEmpty() const {
        return carrier.isEmpty() && trackingNumber.isEmpty() && !shippedOn.isValid() &&
               quantity.isEmpty();
    }
    // One line for the history:
    // "快递公司：顺丰；快递单号：SF1234；寄出日期：2027-01-04；寄出数量：2 片".
    QString text() const;
    bool operator==(const Shipment&) const = default;
};

// A request's follow-up row: what the maker's work has made of it. Held by the archive beside the
// mail, one per request, from the moment the request enters it.
struct RequestProgress {
    QString reference; // 申请编号 SR-YYYYMMDD-NNNN, given once, never changed
    RequestState state = RequestState::New;
    QString reason;    // 已完成's outcome or 已拒绝's reason; empty in the other states
    QString owner;     // 负责人; empty for nobody
    QDate followUp;    // 下次跟进; invalid for none
    Shipment shipment; // kept when the state is set back, so nothing typed is lost
    // When the mailbox received it (IMAP INTERNALDATE); for a mail file its Date. UTC.
    QDateTime arrived;
    // The first contact: the first change away from 新申请, or a reply recorded. Invalid until
    // then; never moved once set.
    QDateTime firstContact;
    QString lastNote; // the newest note of the history, for the table
    // Raised by every change of state, reason, owner, follow-up date or shipment; a change names
    // the version it saw, and is refused when the row has been changed since. A note does not
    // raise it: it writes over nothing.
    qint64 version = 0;
    // Other requests of the same customer (phone, e-mail or company), for the table; filled by
    // the table's reads only.
    int sameCustomerCount = 0;
    // The customer's mails joined to it not yet seen in the desk (新回复); the table's reads only.
    int unreadReplies = 0;
    // The most sameCustomerCount counts: the table shows that many as “99+”.
    static constexpr int sameCustomerShown = 99;

    bool operator==(const RequestProgress&) const = default;
};
