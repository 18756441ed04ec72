#include "form/QtMessageBoxes.h"

#include "form/MainFrmLayoutTable.h"

#include <QMessageBox>

QtMessageBoxes::QtMessageBoxes() : m_title(QStringView(formtable::windowTitle).toString()) {}

void QtMessageBoxes::information(const QString& text) {
    QMessageBox::information(m_window, m_title, text);
}

void QtMessageBoxes::error(const QString& text) {
    QMessageBox::critical(m_window, m_title, text);
}
