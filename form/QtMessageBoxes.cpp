/*
 * Shows each text in a blocking box under one shared title, parented to the window while that
 * exists.
 */
#include "form/QtMessageBoxes.h"

#include <QMessageBox>

using namespace Qt::StringLiterals;

namespace {
const QString boxTitle = u"Norvane-样品申请"_s;
}

void QtMessageBoxes::information(const QString& text) {
    QMessageBox::information(m_window, boxTitle, text);
}

void QtMessageBoxes::error(const QString& text) {
    QMessageBox::critical(m_window, boxTitle, text);
}
