/*
 * Builds a modal box without its text, then fills it through setPlainMessage, which a caller can
 * also use on its own box.
 */
#include "ui/PlainMessageBox.h"

#include "settings/OutsideText.h"

void setPlainMessage(QMessageBox& box, const QString& text) {
    // The format is set first, so the text is never interpreted as markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(shownLines(text, 40, 500));
}

QMessageBox::StandardButton plainMessageBox(QWidget* parent, QMessageBox::Icon icon,
                                            const QString& title, const QString& text,
                                            QMessageBox::StandardButtons buttons) {
    QMessageBox box(icon, shownLine(title), QString(), buttons, parent);
    setPlainMessage(box, text);
    return QMessageBox::StandardButton(box.exec());
}
