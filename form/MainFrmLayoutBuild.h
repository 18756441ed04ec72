#pragma once

// Building the request window's controls from its table.

#include "form/MainFrmLayoutTable.h"

#include <QScrollArea>
#include <QWidget>

#include <array>

namespace formtable {

// The widget a scroll box scrolls. Named before the scroll box takes it, as the style sheet is
// applied to it then, and sized before, which sets the scroll box's range at once.
inline QWidget* scrollContent(const Control& control, QWidget* scrollBox) {
    auto* content = new QWidget;
    content->setObjectName(latin1(control.name));
    content->resize(control.width, control.height);
    static_cast<QScrollArea*>(scrollBox)->setWidget(content);
    return content;
}

// Creates the controls in the table's order with make(control, parent), then names and places
// each; a text followed by the mailbox address grows with it. Returns them by index.
template <typename Make> std::array<QWidget*, controlCount> build(QWidget& window, Make&& make) {
    std::array<QWidget*, controlCount> built{};
    for (std::size_t i = 0; i < controlCount; ++i) {
        const Control& each = controls[i];
        QWidget* widget = make(each, parents[i] == none ? &window : built[parents[i]]);
        widget->setObjectName(latin1(each.name));
        widget->setGeometry(each.left, each.top, each.width, each.height);
        if (each.followedByMailbox)
            widget->resize(qMax(each.width, widget->sizeHint().width()), each.height);
        built[i] = widget;
    }
    return built;
}

} // namespace formtable
