#pragma once

#include <QMessageBox>
#include <QString>

// A modal message box whose text is shown as written, never as Qt's guess at markup: a file
// name, a mail's value or a server's reply quoted in a message stays text, and no picture it
// names is loaded. The text is bounded to a few dozen lines (shownLines) with its control
// characters visible, so that no quoted value makes the box outgrow the screen.
QMessageBox::StandardButton plainMessageBox(QWidget* parent, QMessageBox::Icon icon,
                                            const QString& title, const QString& text,
                                            QMessageBox::StandardButtons buttons = QMessageBox::Ok);

// Makes `box` show its text as plain text, bounded as above; for a box with buttons of its own.
void setPlainMessage(QMessageBox& box, const QString& text);
