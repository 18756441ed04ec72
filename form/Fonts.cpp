/*
 * Builds the form's fonts from one list of families, tried in order, with sizes in pixels so that
 * they do not follow the logical DPI.
 */
#include "form/Fonts.h"

#include "form/MainFrmLayoutTable.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace {
QFont faceAt(int pixelSize) {
    QFont font;
    font.setFamilies({u"Microsoft YaHei"_s, u"微软雅黑"_s, u"Noto Sans CJK SC"_s});
    font.setPixelSize(pixelSize);
    return font;
}
} // namespace

QFont formFont() {
    return faceAt(19);
}

QFont headerFont() {
    return faceAt(21);
}

QFont controlFont(formtable::Kind kind) {
    return kind == formtable::Kind::Header ? headerFont() : formFont();
}
