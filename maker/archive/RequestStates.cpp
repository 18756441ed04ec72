/*
 * Gives states, starting lists and shipments the Chinese wording that the desk and the history
 * show, and turns stored numbers back into states.
 */
#include "maker/archive/RequestStates.h"

using namespace Qt::StringLiterals;

QString stateText(RequestState state) {
    switch (state) {
    case RequestState::New:
        return u"新申请"_s;
    case RequestState::Contacted:
        return u"已联系"_s;
    case RequestState::Shipped:
        return u"已寄样"_s;
    case RequestState::Done:
        return u"已完成"_s;
    case RequestState::Refused:
        return u"已拒绝"_s;
    }
    return {};
}

std::optional<RequestState> stateOfNumber(qint64 number) {
    // Compares instead of casting, so a number such as 7 gives nullopt and not a RequestState that
    // no case of stateText handles.
    for (const RequestState state : requestStates)
        if (qint64(state) == number)
            return state;
    return std::nullopt;
}

bool stateNeedsReason(RequestState state) {
    return state == RequestState::Done || state == RequestState::Refused;
}

QStringList defaultChoices(ChoiceList list) {
    if (list == ChoiceList::Outcomes)
        return {u"转为订单"_s, u"测试未通过"_s, u"无下文"_s};
    return {u"非目标客户"_s, u"信息不全"_s, u"重复申请"_s, u"样品停产"_s};
}

QString Shipment::text() const {
    // One arg() call fills all four places in a single pass, so a "%2" typed into the carrier
    // stays as typed.
    return u"快递公司：%1；快递单号：%2；寄出日期：%3；寄出数量：%4"_s.arg(
        carrier, trackingNumber, shippedOn.toString(Qt::ISODate), quantity);
}
