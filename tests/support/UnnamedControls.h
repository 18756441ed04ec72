#pragma once

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMultiMap>
#include <QStringList>
#include <QTabBar>
#include <QWidget>

// A combo box's own parts: its field, and the list it pops up (made when Qt first needs it).
inline bool insideComboBox(const QWidget* widget) {
    for (const QWidget* above = widget->parentWidget(); above; above = above->parentWidget()) {
        if (qobject_cast<const QComboBox*>(above))
            return true;
    }
    return false;
}

// The controls below `root` the keyboard reaches without a name a screen reader can say, and the
// labels whose mnemonic leads nowhere: one line each, class and object name or label text.
inline QStringList unnamedControls(const QWidget& root) {
    QStringList unnamed;
    for (QWidget* widget : root.findChildren<QWidget*>()) {
        if (!(widget->focusPolicy() & Qt::TabFocus) || widget->focusProxy() ||
            qobject_cast<QAbstractSpinBox*>(widget->parentWidget()) || insideComboBox(widget))
            continue;
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
        if (!accessible || accessible->text(QAccessible::Name).trimmed().isEmpty())
            unnamed << QString::fromLatin1(widget->metaObject()->className()) + u' ' +
                           widget->objectName();
    }
    for (const QLabel* label : root.findChildren<QLabel*>()) {
        if (label->text().contains(u'&') && !label->buddy())
            unnamed << QStringLiteral("QLabel ") + label->text();
    }
    return unnamed;
}

// The Alt letters that more than one control shown below `root` answers to (labels, buttons,
// group boxes, the tabs of a tab bar): pressing such a letter cycles between them instead of
// leading where its caption says. One line each: the letter and the captions.
inline QStringList clashingMnemonics(const QWidget& root) {
    QMultiMap<QChar, QString> captions;
    const auto note = [&captions](const QString& caption) {
        for (qsizetype at = caption.indexOf(u'&'); at >= 0 && at + 1 < caption.size();
             at = caption.indexOf(u'&', at + 2)) {
            if (caption.at(at + 1) != u'&') {
                captions.insert(caption.at(at + 1).toUpper(), caption);
                return;
            }
        }
    };
    for (const QWidget* widget : root.findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(&root))
            continue;
        if (const auto* label = qobject_cast<const QLabel*>(widget); label && label->buddy())
            note(label->text());
        else if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
            note(button->text());
        else if (const auto* group = qobject_cast<const QGroupBox*>(widget))
            note(group->title());
        else if (const auto* tabs = qobject_cast<const QTabBar*>(widget)) {
            for (int i = 0; i < tabs->count(); ++i)
                note(tabs->tabText(i));
        }
    }
    QStringList clashes;
    for (const QChar letter : captions.uniqueKeys()) {
        if (captions.count(letter) > 1)
            clashes << QString(letter) + QStringLiteral(": ") +
                           QStringList(captions.values(letter)).join(QStringLiteral(", "));
    }
    return clashes;
}
