#pragma once

#include <QComboBox>

#include <optional>

// A combo box whose drop-down is wide enough to read its longest item, up to the width of the
// screen. The field keeps its own size; only the list grows past it.
class PickListComboBox : public QComboBox {
    Q_OBJECT

public:
    explicit PickListComboBox(QWidget* parent = nullptr);

    void showPopup() override;

protected:
    void changeEvent(QEvent* event) override;

private:
    void itemsChanged() { m_itemsWidth.reset(); }
    int itemsWidth();
    void fitListToItems();

    // The width the widest item takes in the list, measured at the first opening after the list
    // changed: a province's cities come in at every switch, and most are never looked at.
    std::optional<int> m_itemsWidth;
};
