/*
 * Answers a screen reader's questions about a combo box. install() registers a factory with
 * QAccessible, which calls it when an interface for an object is first needed. The interface keeps
 * no state of its own: every answer is read from the live widget through comboBox(). The child
 * numbering, 0 for the list and 1 for the line edit, is shared by childCount(), child() and
 * indexOfChild(), which must change together.
 */
#include "form/NamedComboBoxAccessible.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>

using namespace Qt::StringLiterals;

namespace {

QAccessibleInterface* namedComboBoxFactory(const QString& className, QObject* object) {
    // Chosen when the interface is first asked for, which may come before the name is set: a
    // screen reader that is running asks while the combo box is being filled.
    auto* comboBox = qobject_cast<QComboBox*>(object);
    // QAccessible asks once per class name, from the object's own class up through its bases, so a
    // subclass arrives here as QComboBox too. Null passes the question on to other factories.
    if (className != u"QComboBox"_s || !comboBox)
        return nullptr;
    return new NamedComboBoxAccessible(comboBox);
}

} // namespace

NamedComboBoxAccessible::NamedComboBoxAccessible(QComboBox* comboBox)
    : QAccessibleWidget(comboBox, QAccessible::ComboBox) {}

void NamedComboBoxAccessible::install() {
    // The static's initialiser runs on the first call only, so later calls register nothing.
    static const bool installed = [] {
        QAccessible::installFactory(namedComboBoxFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

QComboBox* NamedComboBoxAccessible::comboBox() const {
    // The cast holds because the constructor takes nothing but a QComboBox.
    return static_cast<QComboBox*>(widget());
}

int NamedComboBoxAccessible::childCount() const {
    return comboBox()->isEditable() ? 2 : 1;
}

QAccessibleInterface* NamedComboBoxAccessible::child(int index) const {
    if (index == 0)
        return QAccessible::queryAccessibleInterface(comboBox()->view());
    if (index == 1 && comboBox()->isEditable())
        return QAccessible::queryAccessibleInterface(comboBox()->lineEdit());
    return nullptr;
}

int NamedComboBoxAccessible::indexOfChild(const QAccessibleInterface* child) const {
    if (!child)
        return -1;
    if (child->object() == comboBox()->view())
        return 0;
    if (comboBox()->isEditable() && child->object() == comboBox()->lineEdit())
        return 1;
    return -1;
}

QAccessibleInterface* NamedComboBoxAccessible::childAt(int x, int y) const {
    // Screen coordinates; the drop-down list, when open, is a window of its own.
    const QLineEdit* edit = comboBox()->lineEdit();
    // Null unless the combo box is editable. An edit of 150 by 24 at (100, 200) answers for x 100
    // to 249 and y 200 to 223.
    if (edit && QRect(edit->mapToGlobal(QPoint(0, 0)), edit->size()).contains(x, y))
        return child(1);
    return nullptr;
}

QAccessibleInterface* NamedComboBoxAccessible::focusChild() const {
    return comboBox()->isEditable() ? child(1) : nullptr;
}

QString NamedComboBoxAccessible::text(QAccessible::Text kind) const {
    // The current item is given as the value only; the name comes from the base class.
    if (kind == QAccessible::Value)
        return comboBox()->currentText();
    return QAccessibleWidget::text(kind);
}

QAccessible::State NamedComboBoxAccessible::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    state.expandable = true;
    state.expanded = isValid() && comboBox()->view()->isVisible();
    state.editable = comboBox()->isEditable();
    return state;
}

QStringList NamedComboBoxAccessible::actionNames() const {
    return {showMenuAction(), pressAction()};
}

QString NamedComboBoxAccessible::localizedActionDescription(const QString& actionName) const {
    if (actionName == showMenuAction() || actionName == pressAction())
        return QComboBox::tr("Open the combo box selection popup");
    return {};
}

void NamedComboBoxAccessible::doAction(const QString& actionName) {
    if (actionName != showMenuAction() && actionName != pressAction())
        return;
    // Both actions toggle: either one closes a list that is already open.
    if (comboBox()->view()->isVisible())
        comboBox()->hidePopup();
    else
        comboBox()->showPopup();
}

QStringList NamedComboBoxAccessible::keyBindingsForAction(const QString& /*actionName*/) const {
    return {};
}
