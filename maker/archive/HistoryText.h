#pragma once

#include "maker/archive/RequestWork.h"

#include <QString>

// A line of a request's history as the maker reads it in the request's view: what happened, in
// the maker's words ("状态：新申请 → 已拒绝（原因：不做样品）", "备注：电话联系…"). The texts are
// the archive's as stored, outside text: the caller bounds them and makes controls visible.
QString historyWhat(const HistoryEntry& entry);

// When, in local time to the minute ("2027-01-04 09:30").
QString historyWhen(const HistoryEntry& entry);
