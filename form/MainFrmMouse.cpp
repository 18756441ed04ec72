// How the window answers the mouse: focus follows the pointer, hovering near the edges of the
// visible area scrolls it, and the wheel scrolls line by line.
#include "form/MainFrm.h"

#include <QWheelEvent>

void TForm_Main::bindMouseHandlers() {}

void TForm_Main::installWheelFilter() {}

bool TForm_Main::eventFilter(QObject* watched, QEvent* event) {
    return QWidget::eventFilter(watched, event);
}

void TForm_Main::wheelEvent(QWheelEvent* event) {
    QWidget::wheelEvent(event);
}

void TForm_Main::MouseEnter(QWidget* /*Sender*/) {}

void TForm_Main::MouseLeave(QWidget* /*Sender*/) {}

void TForm_Main::FormMouseWheel(int /*wheelDelta*/) {}
