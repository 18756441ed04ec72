#pragma once

#include "maker/deployment/PickListModel.h"

#include <QWidget>

class MessageBoxes;
class QLabel;
class QLineEdit;
class QListView;
class QToolButton;

// One pick list on the desk: a field for a new entry, the list (entries edited in place with F2
// or a double click), and buttons to remove, move and paste many entries. Keys in the list:
// Delete removes, Ctrl+↑ / Ctrl+↓ move, Ctrl+V pastes, Insert goes to the new-entry field.
class PickListEditor final : public QWidget {
    Q_OBJECT

public:
    // `title` names the list for the maker and for screen readers, e.g. "申请型号".
    PickListEditor(const QString& title, MessageBoxes& messageBoxes, QWidget* parent = nullptr);

    PickListModel& model() { return m_model; }
    QListView* view() const { return m_view; }
    QLineEdit* entryEdit() const { return m_entry; }
    int currentRow() const;
    void setTitle(const QString& title);

    // Adds the text of the new-entry field; refusal and notice as with the button.
    void addEntry();
    void removeSelected();
    void moveCurrent(int offset);
    // Adds the lines of `text` (the clipboard's, from the button); of a paste of several columns
    // the one the maker chooses (PasteColumnDialog), or the only one that holds text.
    void pasteText(const QString& text);

Q_SIGNALS:
    void currentRowChanged(int row);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateButtons();
    void setNotice(const QString& text);

    MessageBoxes& m_messageBoxes;
    QString m_title;
    PickListModel m_model;
    QLineEdit* m_entry;
    QToolButton* m_add;
    QListView* m_view;
    QToolButton* m_remove;
    QToolButton* m_up;
    QToolButton* m_down;
    QToolButton* m_paste;
    QLabel* m_notice;
};
