#include "desk/PickListEditor.h"

#include "desk/PasteColumnDialog.h"
#include "ui/MessageBoxes.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// As narrow as its text: six lists stand side by side on a 1366-pixel screen.
QToolButton* button(const QString& text, const QString& objectName, QWidget* parent) {
    auto* made = new QToolButton(parent);
    made->setText(text);
    made->setObjectName(objectName);
    made->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // A QToolButton takes the focus by Tab alone unless told otherwise; StrongFocus lets a click
    // do it too.
    made->setFocusPolicy(Qt::StrongFocus);
    return made;
}

} // namespace

PickListEditor::PickListEditor(const QString& title, MessageBoxes& messageBoxes, QWidget* parent)
    : QWidget(parent), m_messageBoxes(messageBoxes), m_entry(new QLineEdit(this)),
      m_add(button(u"添加"_s, u"addButton"_s, this)), m_view(new QListView(this)),
      m_remove(button(u"删除"_s, u"removeButton"_s, this)),
      m_up(button(u"上移"_s, u"upButton"_s, this)),
      m_down(button(u"下移"_s, u"downButton"_s, this)),
      m_paste(button(u"粘贴多行"_s, u"pasteButton"_s, this)), m_notice(new QLabel(this)) {
    m_entry->setObjectName(u"entryEdit"_s);
    m_entry->setPlaceholderText(u"新的一项，回车添加"_s);
    m_entry->setClearButtonEnabled(true);
    m_view->setObjectName(u"list"_s);
    m_view->setModel(&m_model);
    m_view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_view->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    m_notice->setObjectName(u"notice"_s);
    m_notice->setWordWrap(true);
    m_notice->setTextFormat(Qt::PlainText);
    m_notice->hide();

    m_remove->setToolTip(u"删除所选的项（Delete）"_s);
    m_up->setToolTip(u"把所选的项上移一位（Ctrl+↑）"_s);
    m_down->setToolTip(u"把所选的项下移一位（Ctrl+↓）"_s);
    m_paste->setToolTip(u"把剪贴板里的多行文字加到列表末尾，每行一项（Ctrl+V）；重复的项会跳过。"
                        u"从表格里复制了几列时，先问用哪一列"_s);
    m_view->setToolTip(u"双击或按 F2 修改一项；Insert 到新项输入框"_s);

    auto* entryRow = new QHBoxLayout;
    entryRow->addWidget(m_entry, 1);
    entryRow->addWidget(m_add);
    auto* buttons = new QHBoxLayout;
    for (QToolButton* each : {m_remove, m_up, m_down, m_paste})
        buttons->addWidget(each);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(entryRow);
    layout->addWidget(m_view, 1);
    layout->addLayout(buttons);
    layout->addWidget(m_notice);
    setTitle(title);

    connect(m_entry, &QLineEdit::returnPressed, this, &PickListEditor::addEntry);
    connect(m_add, &QToolButton::clicked, this, &PickListEditor::addEntry);
    connect(m_remove, &QToolButton::clicked, this, &PickListEditor::removeSelected);
    connect(m_up, &QToolButton::clicked, this, [this] { moveCurrent(-1); });
    connect(m_down, &QToolButton::clicked, this, [this] { moveCurrent(1); });
    const auto pasteClipboard = [this] {
        pasteText(QGuiApplication::clipboard()->text());
    };
    connect(m_paste, &QToolButton::clicked, this, pasteClipboard);
    m_view->installEventFilter(this);

    connect(&m_model, &PickListModel::refused, this,
            [this](const QString& problem) { m_messageBoxes.error(problem); });
    connect(&m_model, &QAbstractItemModel::modelReset, this, [this] {
        setNotice({});
        updateButtons();
    });
    connect(&m_model, &QAbstractItemModel::rowsInserted, this, &PickListEditor::updateButtons);
    connect(&m_model, &QAbstractItemModel::rowsRemoved, this, &PickListEditor::updateButtons);
    connect(&m_model, &QAbstractItemModel::rowsMoved, this, &PickListEditor::updateButtons);
    connect(m_view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                updateButtons();
                Q_EMIT currentRowChanged(current.isValid() ? current.row() : -1);
            });
    connect(m_view->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &PickListEditor::updateButtons);
    updateButtons();
}

void PickListEditor::setTitle(const QString& title) {
    m_title = title;
    m_view->setAccessibleName(u"%1列表"_s.arg(title));
    m_entry->setAccessibleName(u"新的%1"_s.arg(title));
    m_add->setAccessibleName(u"添加到%1列表"_s.arg(title));
    m_remove->setAccessibleName(u"从%1列表删除所选的项"_s.arg(title));
    m_up->setAccessibleName(u"%1列表：上移所选的项"_s.arg(title));
    m_down->setAccessibleName(u"%1列表：下移所选的项"_s.arg(title));
    m_paste->setAccessibleName(u"把剪贴板的多行文字粘贴到%1列表"_s.arg(title));
}

// The list's own keys, before the view takes Ctrl+↑ and Ctrl+↓ to move its current item only.
bool PickListEditor::eventFilter(QObject* watched, QEvent* event) {
    // An entry edited in place has its own field, which gets the keys instead.
    if (watched != m_view || event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    // Compared for equality, so Ctrl must be the sole modifier: Ctrl+Shift+↑ is left to the view.
    const bool control = key->modifiers() == Qt::ControlModifier;
    if (key->matches(QKeySequence::Delete))
        removeSelected();
    else if (key->matches(QKeySequence::Paste))
        pasteText(QGuiApplication::clipboard()->text());
    else if (control && key->key() == Qt::Key_Up)
        moveCurrent(-1);
    else if (control && key->key() == Qt::Key_Down)
        moveCurrent(1);
    else if (key->key() == Qt::Key_Insert && key->modifiers() == Qt::NoModifier)
        m_entry->setFocus(Qt::ShortcutFocusReason);
    else
        return QWidget::eventFilter(watched, event);
    // The key ends here even if it changed nothing, such as Ctrl+↑ on the first row; otherwise the
    // view would act on it as well.
    return true;
}

int PickListEditor::currentRow() const {
    const QModelIndex current = m_view->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void PickListEditor::addEntry() {
    const QString problem = m_model.add(m_entry->text());
    // A refused text stays in the field, so that it can be corrected instead of typed again.
    if (!problem.isEmpty()) {
        m_messageBoxes.error(problem);
        return;
    }
    m_entry->clear();
    setNotice({});
    // Relies on add() putting the entry last. Making it current lets the move buttons act on it at
    // once.
    const QModelIndex added = m_model.index(m_model.rowCount() - 1);
    m_view->setCurrentIndex(added);
    m_view->scrollTo(added);
}

// Removes the selected rows, handed over in selection order, not sorted. A Ctrl+click can leave a
// current row with nothing selected; that row is then the one removed.
void PickListEditor::removeSelected() {
    QList<int> rows;
    for (const QModelIndex& index : m_view->selectionModel()->selectedIndexes())
        rows << index.row();
    if (rows.isEmpty() && currentRow() >= 0)
        rows << currentRow();
    m_model.remove(rows);
    setNotice({});
}

// Moves the current entry by `offset` rows and lets the current index follow, so repeated presses
// carry the same entry on: row 3 with -1 becomes row 2, then row 1. The range is left to the
// model's answer; nothing is checked here.
void PickListEditor::moveCurrent(int offset) {
    const int row = currentRow();
    if (!m_model.move(row, offset))
        return;
    const QModelIndex moved = m_model.index(row + offset);
    m_view->setCurrentIndex(moved);
    m_view->scrollTo(moved);
}

void PickListEditor::pasteText(const QString& text) {
    // A spreadsheet's rows of several cells: one column of them makes the entries.
    QString lines = text;
    if (text.contains(u'\t')) {
        const QList<PastedColumn> columns = pastedColumns(text);
        int column = columns.isEmpty() ? 0 : columns.first().index;
        if (columns.size() > 1) {
            PasteColumnDialog question(columns, m_title, this);
            if (question.exec() != QDialog::Accepted)
                return;
            column = question.chosenColumn();
        }
        lines = pastedColumnText(text, column);
    }
    const PastedEntries pasted = m_model.paste(lines);
    if (!pasted.problem.isEmpty()) {
        m_messageBoxes.error(pasted.problem);
        return;
    }
    QString notice = u"已粘贴 %1 项"_s.arg(pasted.entries.size());
    if (pasted.repeated > 0)
        notice += u"，跳过了 %1 个重复的项"_s.arg(pasted.repeated);
    setNotice(notice + u"。"_s);
    if (!pasted.entries.isEmpty())
        m_view->scrollToBottom();
}

void PickListEditor::setNotice(const QString& text) {
    m_notice->setText(text);
    m_notice->setVisible(!text.isEmpty());
}

void PickListEditor::updateButtons() {
    const int row = currentRow();
    // A current row without a selection counts too, matching what removeSelected falls back on.
    const bool selected = m_view->selectionModel()->hasSelection() || row >= 0;
    m_remove->setEnabled(selected);
    // In a list of three, row 0 can only go down, row 2 only up, and -1 (no current row) neither
    // way.
    m_up->setEnabled(row > 0);
    m_down->setEnabled(row >= 0 && row + 1 < m_model.rowCount());
}
