#include "form/QtMessageBoxes.h"

#include "form/MainFrmLayoutTable.h"
#include "form/PlainMessageBox.h"

QtMessageBoxes::QtMessageBoxes() : m_title(QStringView(formtable::windowTitle).toString()) {}

void QtMessageBoxes::information(const QString& text) {
    plainMessageBox(m_window, QMessageBox::Information, m_title, text);
}

void QtMessageBoxes::error(const QString& text) {
    plainMessageBox(m_window, QMessageBox::Critical, m_title, text);
}
