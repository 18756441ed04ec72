/*
 * Shows the question in a modal box with three buttons and turns the button pressed into the
 * answer; the caller waits until the box is closed.
 */
#include "desk/QtChangesQuestion.h"

#include "desk/DeskWindow.h"
#include "ui/PlainMessageBox.h"

#include <QMessageBox>
#include <QPushButton>

using namespace Qt::StringLiterals;

ChangesQuestion::Answer QtChangesQuestion::ask(const QString& text) {
    QMessageBox box(QMessageBox::Question, DeskWindow::applicationTitle(), QString(),
                    QMessageBox::NoButton, m_window);
    setPlainMessage(box, text);
    QPushButton* save = box.addButton(u"保存(&S)"_s, QMessageBox::AcceptRole);
    QPushButton* discard = box.addButton(u"不保存(&N)"_s, QMessageBox::DestructiveRole);
    QPushButton* cancel = box.addButton(u"取消"_s, QMessageBox::RejectRole);
    box.setDefaultButton(save);
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == save)
        return Answer::Save;
    if (box.clickedButton() == discard)
        return Answer::Discard;
    // Escape and closing the window count as pressing cancel, the escape button, so they end here
    // too.
    return Answer::Cancel;
}
