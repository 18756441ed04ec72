#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

// Where a window of a fixed size goes on a screen: its client area, the window without its frame,
// shrunk from `wanted` (never below `least`) until the whole frame, title bar and borders included,
// fits into the available area, and placed so that the frame is centred in it. A frame that is
// larger all the same keeps its top left corner, and so the title bar, inside the area.
QRect placeInFrame(const QRect& available, const QMargins& frame, QSize wanted, QSize least);
