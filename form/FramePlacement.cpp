/*
 * Fits and centres the whole frame first, then takes the margins off again to return the client
 * area.
 */
#include "form/FramePlacement.h"

#include <QtGlobal>

QRect placeInFrame(const QRect& available, const QMargins& frame, QSize wanted, QSize least) {
    const QSize room = available.size().shrunkBy(frame);
    // `least` must not exceed `wanted`: room 700 between 600 and 768 gives 700, room 500 gives
    // 600.
    const QSize client(qBound(least.width(), room.width(), wanted.width()),
                       qBound(least.height(), room.height(), wanted.height()));
    QRect framed(QPoint(), client.grownBy(frame));
    framed.moveCenter(available.center());
    framed.moveTopLeft(
        QPoint(qMax(framed.left(), available.left()), qMax(framed.top(), available.top())));
    return framed.marginsRemoved(frame);
}
