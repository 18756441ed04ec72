#include "form/QtMessageBoxes.h"

#include "form/PlainMessageBox.h"

using namespace Qt::StringLiterals;

namespace {
const QString boxTitle = u"Norvane-样品申请"_s;
}

void QtMessageBoxes::information(const QString& text) {
    plainMessageBox(m_window, QMessageBox::Information, boxTitle, text);
}

void QtMessageBoxes::error(const QString& text) {
    plainMessageBox(m_window, QMessageBox::Critical, boxTitle, text);
}
