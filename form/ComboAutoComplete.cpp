/*
 * Turns typing into a completion in two steps: the event filter notes whether a key press deletes,
 * and the edit that follows reads that note before searching the items in list order. The filter
 * lets each event through, so the editor still handles the key itself.
 */
#include "form/ComboAutoComplete.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>

ComboAutoComplete::ComboAutoComplete(QComboBox* comboBox)
    : QObject(comboBox), m_comboBox(comboBox) {
    // Qt's own completer keeps the case of what was typed and selects no item.
    comboBox->setCompleter(nullptr);
    QLineEdit* editor = comboBox->lineEdit();
    editor->installEventFilter(this);
    // textEdited reports the user's edits alone, so the text set by complete() does not call it
    // again.
    connect(editor, &QLineEdit::textEdited, this, &ComboAutoComplete::complete);
}

bool ComboAutoComplete::eventFilter(QObject* /*watched*/, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        m_deleting = key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete ||
                     key->matches(QKeySequence::Cut) ||
                     key->matches(QKeySequence::DeleteEndOfWord) ||
                     key->matches(QKeySequence::DeleteStartOfWord) ||
                     key->matches(QKeySequence::DeleteEndOfLine);
    }
    return false;
}

void ComboAutoComplete::complete(const QString& typed) {
    const bool deleting = m_deleting;
    // Cleared at once, so that a later edit without a key press, such as a paste by mouse, does
    // not count as deleting.
    m_deleting = false;
    if (deleting || typed.isEmpty())
        return;
    for (int index = 0; index < m_comboBox->count(); ++index) {
        const QString item = m_comboBox->itemText(index);
        if (!item.startsWith(typed, Qt::CaseInsensitive))
            continue;
        if (m_comboBox->currentIndex() != index)
            m_comboBox->setCurrentIndex(index);
        m_comboBox->setEditText(item);
        // The negative length selects backwards and leaves the cursor after the typed part: "be"
        // completed to "Beijing" selects from 7 back to 2.
        m_comboBox->lineEdit()->setSelection(static_cast<int>(item.size()),
                                             -static_cast<int>(item.size() - typed.size()));
        return;
    }
}
