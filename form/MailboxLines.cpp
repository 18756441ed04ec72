/*
 * Measures each line that carries the address, in the font it is shown in, against the room its
 * parent leaves.
 */
#include "form/MailboxLines.h"

#include "form/Fonts.h"
#include "form/MainFrmLayoutTable.h"

#include <QFontMetrics>

QStringList linesCuttingMailbox(const QString& mailbox) {
    using namespace formtable;
    QStringList cut;
    for (std::size_t i = 0; i < controlCount; ++i) {
        const Control& line = controls[i];
        if (!line.followedByMailbox)
            continue;
        // `left` counts from the parent, or from the window for a control without one; a text
        // exactly as wide as the room still fits.
        const int parentWidth =
            parents[i] == none ? windowSize.width() : controls[parents[i]].width;
        const QFontMetrics metrics(controlFont(line.kind));
        if (metrics.horizontalAdvance(shownText(line, mailbox)) > parentWidth - line.left)
            cut << shownText(line, {});
    }
    return cut;
}
