/*
 * Turns each kind of message into one plainMessageBox call, which returns once the user has closed
 * the box.
 */
#include "ui/QtMessageBoxes.h"

#include "ui/PlainMessageBox.h"

void QtMessageBoxes::information(const QString& text) {
    plainMessageBox(m_window, QMessageBox::Information, m_title, text);
}

void QtMessageBoxes::error(const QString& text) {
    plainMessageBox(m_window, QMessageBox::Critical, m_title, text);
}

// Closing the box without choosing Yes counts as no.
bool QtMessageBoxes::question(const QString& text) {
    return plainMessageBox(m_window, QMessageBox::Question, m_title, text,
                           QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}
