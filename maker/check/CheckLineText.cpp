/*
 * Words a check's report lines and its closing line; of the marks, only a failure shows its
 * advice.
 */
#include "maker/check/CheckLineText.h"

using namespace Qt::StringLiterals;

QString checkLineText(const CheckLine& line) {
    switch (line.mark) {
    case CheckLine::Mark::Passed:
        return u"✓ %1：%2"_s.arg(line.step, line.detail);
    case CheckLine::Mark::Failed:
        return u"✗ %1：%2 → %3"_s.arg(line.step, line.detail, line.advice);
    case CheckLine::Mark::Skipped:
        return u"– %1：%2"_s.arg(line.step, line.detail);
    case CheckLine::Mark::Warning:
        return u"⚠ %1：%2"_s.arg(line.step, line.detail);
    // Leaves the switch for the return below, which also gives a value outside the enumeration a
    // text.
    case CheckLine::Mark::Progress:
        break;
    }
    return u"… %1：%2"_s.arg(line.step, line.detail);
}

QString checkSummaryText(bool passed, int failed) {
    return passed ? u"全部通过，可以发布。"_s : u"%1 项未通过。"_s.arg(failed);
}
