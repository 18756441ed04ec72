/*
 * Turns the number of new requests and the newest of them into a notice: a single one shows its
 * company and model alone, while several put the count in the title and mark that pair as the
 * newest.
 */
#include "maker/collect/NewRequestsNotice.h"

#include "maker/archive/ReceivedRequest.h"
#include "settings/OutsideText.h"

using namespace Qt::StringLiterals;

namespace {

// A tray's balloon holds a few lines: the two values share about one.
constexpr qsizetype longestCompany = 60;
constexpr qsizetype longestModel = 40;

// Trimmed before the test, so a value of spaces alone counts as missing and gets the placeholder,
// not an empty place beside the dash.
QString shownValue(const QString& value, qsizetype longest, const QString& missing) {
    const QString trimmed = value.trimmed();
    return trimmed.isEmpty() ? missing : shownLine(trimmed, longest);
}

} // namespace

QString NewRequestsNotice::line() const {
    return title + u"："_s + message;
}

std::optional<NewRequestsNotice> newRequestsNotice(int count, const ReceivedRequest& newest) {
    if (count <= 0)
        return std::nullopt;
    const QString about =
        shownValue(newest.texts.*requestField(u"companyName").text, longestCompany,
                   u"（未填企业名称）"_s) +
        u" — "_s +
        shownValue(newest.texts.*requestField(u"model").text, longestModel, u"（未填型号）"_s);
    if (count == 1)
        return NewRequestsNotice{u"新的样品申请"_s, about};
    return NewRequestsNotice{u"%1 份新的样品申请"_s.arg(count), u"最新的一份：%1"_s.arg(about)};
}
