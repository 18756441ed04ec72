#pragma once

// What the requests page's files share.

#include "desk/RequestsPage.h"
#include "settings/Clock.h"
#include "settings/OutsideText.h"

#include <QLabel>
#include <QString>

// How often the page looks whether another desk (or the collect tool) changed the archive: well
// within the second a change should take to show, and one row's read each time.
inline constexpr int watchMs = 300;

// How wide a value of the archive may show in a filter's list; the whole value is its tooltip.
inline constexpr int widestChoice = 240;

// The page's clock: the environment's, else the system's.
const Clock& clockOf(const RequestsPageEnvironment& environment);

// The status line quotes what the archive, a mail or the server said: plain text, a few lines,
// all of it in the tooltip's first lines.
inline void showStatus(QLabel* status, const QString& text) {
    const QString shown = shownLines(text, 4, 300);
    status->setText(shown);
    status->setToolTip(shown == text ? QString() : toolTipText(text));
}
