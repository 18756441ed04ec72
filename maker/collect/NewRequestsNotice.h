#pragma once

#include <QString>

#include <optional>

struct ReceivedRequest;

// What the desk says when a reading of its schedule brought new requests: a notice from the
// system tray, or its line in the status where there is no tray. The company and the model come
// from a mail: one line each, bounded, controls visible.
struct NewRequestsNotice {
    QString title;   // 新的样品申请, or N 份新的样品申请
    QString message; // 企业名称 — 样品型号 (of the newest, for several)

    // Title and message in one line: 新的样品申请：企业名称 — 样品型号.
    QString line() const;
};

// None for no new request; `newest` is the newest of the `count` new ones.
std::optional<NewRequestsNotice> newRequestsNotice(int count, const ReceivedRequest& newest);
