#include "form/TrySetStyle.h"

#include "ui/MessageBoxes.h"

#include <QApplication>
#include <QFile>

using namespace Qt::StringLiterals;

namespace {
QString resourceOf(const QString& styleName) {
    QString file = styleName;
    // Spaces drop out, so "Dark Blue" opens :/styles/DarkBlue.qss.
    file.remove(u' ');
    return u":/styles/"_s + file + u".qss"_s;
}
} // namespace

bool TrySetStyle(QApplication& application, const QString& styleName, MessageBoxes& messageBoxes) {
    QFile sheet(resourceOf(styleName));
    if (!sheet.open(QIODevice::ReadOnly)) {
        messageBoxes.error(u"找不到界面风格“%1”，将使用默认外观。"_s.arg(styleName));
        return false;
    }
    application.setStyleSheet(QString::fromUtf8(sheet.readAll()));
    return true;
}
