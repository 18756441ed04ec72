#pragma once

#include "maker/archive/JoinedMessage.h"
#include "maker/archive/RequestWork.h"

#include <QString>

// A line of a request's history as the maker reads it in the request's view: what happened, in
// the maker's words ("状态：新申请 → 已拒绝（原因：不做样品）", "备注：电话联系…"). The texts are
// the archive's as stored, outside text: the caller bounds them and makes controls visible.
QString historyWhat(const HistoryEntry& entry);

// When, in local time to the minute ("2027-01-04 09:30").
QString historyWhen(const HistoryEntry& entry);

// A mail joined to the request as its history shows it: whose answer it is and how it was found,
// its subject, its text, then its attachments by name and size ("附件：规格.pdf（2.9 KB）"). The
// same caution as historyWhat: the caller bounds it and makes controls visible.
QString joinedMessageWhat(const JoinedMessage& message);

// The size of an attachment as the maker reads it: bytes, KB or MB.
QString attachmentSizeText(qint64 bytes);
