#include "form/PickListComboBox.h"

#include "form/WidestText.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QScrollBar>
#include <QStringListModel>

#include <algorithm>

namespace {

int horizontal(const QMargins& margins) {
    return margins.left() + margins.right();
}

} // namespace

PickListComboBox::PickListComboBox(QWidget* parent) : QComboBox(parent) {
    // A whole pick list goes in with one call, and its model says so with one reset.
    auto* items = new QStringListModel(this);
    setModel(items);
    connect(items, &QAbstractItemModel::modelReset, this, &PickListComboBox::itemsChanged);
    connect(items, &QAbstractItemModel::rowsInserted, this, &PickListComboBox::itemsChanged);
    connect(items, &QAbstractItemModel::rowsRemoved, this, &PickListComboBox::itemsChanged);
    connect(items, &QAbstractItemModel::dataChanged, this, &PickListComboBox::itemsChanged);
    connect(items, &QAbstractItemModel::layoutChanged, this, &PickListComboBox::itemsChanged);
}

void PickListComboBox::showPopup() {
    if (count() > 0)
        fitListToItems();
    QComboBox::showPopup();
}

void PickListComboBox::changeEvent(QEvent* event) {
    // Another font or look measures the items anew.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        itemsChanged();
    QComboBox::changeEvent(event);
}

int PickListComboBox::itemsWidth() {
    if (m_itemsWidth)
        return *m_itemsWidth;
    const auto* items = static_cast<const QStringListModel*>(model());
    const qsizetype widest = widestText(items->stringList(), QFontMetrics(view()->font()));
    // The item's own margins and padding come from the view's delegate and the style sheet.
    const int width =
        widest < 0 ? 0
                   : view()->sizeHintForIndex(model()->index(int(widest), modelColumn())).width();
    return m_itemsWidth.emplace(width);
}

void PickListComboBox::fitListToItems() {
    QAbstractItemView* list = view();
    QWidget* container = list->parentWidget();
    // The style sheet's frames and the scroll bar's width are known once the list is polished.
    container->ensurePolished();

    int width = itemsWidth() + 2 * list->frameWidth();
    if (count() > maxVisibleItems())
        width += list->verticalScrollBar()->sizeHint().width();

    const QScreen* screen = QGuiApplication::screenAt(mapToGlobal(rect().bottomLeft()));
    if (!screen)
        screen = this->screen();
    int roomOnScreen =
        screen->availableGeometry().width() - horizontal(container->contentsMargins());
    if (const QLayout* layout = container->layout())
        roomOnScreen -= horizontal(layout->contentsMargins());
    // Never narrower than the field: the drop-down does that itself.
    list->setMinimumWidth(std::max(0, std::min(width, roomOnScreen)));
}
