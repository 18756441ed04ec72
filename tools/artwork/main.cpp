// Draws the program's artwork: the logo of the header, the window icon and the small arrow of
// the combo boxes. Run once when the artwork changes; the pictures are committed in resources/.
//
//   sample-request-artwork <resources folder>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QStringList>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

const QColor blue(0x0b, 0x63, 0xb6);
const QColor lightBlue(0x5d, 0xa9, 0xf0);

// A blue tile with a white "N" whose right stroke ends in the pins of a chip.
QImage logo(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size / 128.0, size / 128.0);

    QPainterPath tile;
    tile.addRoundedRect(QRectF(4, 4, 120, 120), 24, 24);
    QLinearGradient fill(0, 4, 0, 124);
    fill.setColorAt(0, lightBlue);
    fill.setColorAt(1, blue);
    painter.fillPath(tile, fill);

    QPen stroke(Qt::white, 14, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(stroke);
    painter.drawPolyline(
        QPolygonF({QPointF(36, 92), QPointF(36, 36), QPointF(80, 92), QPointF(80, 36)}));

    painter.setPen(QPen(Qt::white, 5, Qt::SolidLine, Qt::RoundCap));
    for (int pin = 0; pin < 3; ++pin) {
        const qreal y = 44 + pin * 20;
        painter.drawLine(QPointF(90, y), QPointF(104, y));
    }
    return image;
}

QImage arrowDown() {
    QImage image(12, 12, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawPolygon(QPolygonF({QPointF(1, 3.5), QPointF(11, 3.5), QPointF(6, 9)}));
    return image;
}

bool save(const QImage& image, const QString& path, const char* format) {
    if (image.save(path, format))
        return true;
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
}

} // namespace

int main(int argc, char* argv[]) {
    QGuiApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() != 2) {
        std::fprintf(stderr, "usage: sample-request-artwork <resources folder>\n");
        return 2;
    }
    const QString folder = arguments.at(1) + u'/';
    const bool written = save(logo(128), folder + u"images/logo.png"_s, "PNG") &&
                         // The window icon: 32 pixels on a screen at twice the density is the
                         // largest a title bar or task bar shows; a bigger picture costs the start
                         // of the program its decoding and memory for nothing.
                         save(logo(64), folder + u"images/icon.png"_s, "PNG") &&
                         save(logo(48), folder + u"app.ico"_s, "ICO") &&
                         save(arrowDown(), folder + u"styles/arrow-down.png"_s, "PNG");
    return written ? 0 : 1;
}
