#pragma once

#include <QAccessibleWidget>

class QComboBox;

// A combo box as a screen reader sees it, announced by its accessible name on every platform.
// The toolkit's own interface on Linux announces an editable combo box by its current item and
// leaves the rest to its label, which not every field of the form has beside it.
class NamedComboBoxAccessible final : public QAccessibleWidget {
public:
    explicit NamedComboBoxAccessible(QComboBox* comboBox);

    // Makes every combo box made from now on use this interface. Idempotent.
    static void install();

    // Its two children, as the toolkit has them: the drop-down list, then the line edit.
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    // The line edit never holds the focus itself (the combo box is its proxy), but it is where
    // the typing goes.
    QAccessibleInterface* focusChild() const override;

    QString text(QAccessible::Text kind) const override;
    QAccessible::State state() const override;

    QStringList actionNames() const override;
    QString localizedActionDescription(const QString& actionName) const override;
    void doAction(const QString& actionName) override;
    QStringList keyBindingsForAction(const QString& actionName) const override;

private:
    QComboBox* comboBox() const;
};
