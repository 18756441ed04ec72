#include "desk/BrowseRow.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;

QWidget* withBrowseButton(QLineEdit* edit, const QString& accessibleName,
                          const std::function<QString()>& browse, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* button = new QPushButton(u"浏览…"_s, row);
    button->setObjectName(edit->objectName() + u"Browse"_s);
    button->setAccessibleName(accessibleName);
    button->setAutoDefault(false);
    layout->addWidget(edit, 1);
    layout->addWidget(button);
    // A label leads only to a buddy that takes some focus; the row passes it on to the field,
    // and Tab still stops at the field and the button alone.
    row->setFocusPolicy(Qt::ClickFocus);
    row->setFocusProxy(edit);
    QObject::connect(button, &QPushButton::clicked, edit, [edit, browse] {
        const QString chosen = browse();
        if (!chosen.isEmpty())
            edit->setText(QDir::toNativeSeparators(chosen));
    });
    return row;
}
