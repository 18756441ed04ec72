#include "desk/PasteColumnDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// A column as the maker recognises it: its first few cells.
QString columnText(const PastedColumn& column) {
    constexpr qsizetype shown = 4;
    QString cells = column.cells.first(std::min(shown, column.cells.size())).join(u"、"_s);
    if (column.cells.size() > shown)
        cells += u"…"_s;
    return u"第 %1 列（%2 项）：%3"_s.arg(column.index + 1).arg(column.cells.size()).arg(cells);
}

} // namespace

PasteColumnDialog::PasteColumnDialog(const QList<PastedColumn>& columns, const QString& listTitle,
                                     QWidget* parent)
    : QDialog(parent), m_columns(columns), m_list(new QListWidget(this)) {
    setObjectName(u"pasteColumnDialog"_s);
    setWindowTitle(u"粘贴哪一列"_s);
    auto* question = new QLabel(
        u"剪贴板里的文字有 %1 列（从表格里复制的）。把哪一列加到%2列表(&L)？"_s.arg(columns.size())
            .arg(listTitle),
        this);
    question->setWordWrap(true);
    question->setBuddy(m_list);
    m_list->setObjectName(u"pastedColumns"_s);
    m_list->setAccessibleName(u"剪贴板里的各列"_s);
    for (const PastedColumn& column : columns)
        m_list->addItem(columnText(column));
    m_list->setCurrentRow(0);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(u"粘贴(&P)"_s);
    buttons->button(QDialogButtonBox::Cancel)->setText(u"取消"_s);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_list, &QListWidget::itemActivated, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(question);
    layout->addWidget(m_list, 1);
    layout->addWidget(buttons);
    resize(520, sizeHint().height());
}

int PasteColumnDialog::chosenColumn() const {
    const int row = m_list->currentRow();
    return m_columns.value(row < 0 ? 0 : row).index;
}
