/*
 * Edits a copy of the stored reply templates and writes the whole list back on saving; cancelling
 * drops the copy. Row n of the list and m_templates[n] stand for the same template, so adding and
 * removing must change both. One pair of input fields serves whichever template is selected:
 * m_shown says whose text they hold, and keepShown() carries that text back before showTemplate()
 * loads another.
 */
#include "desk/ReplyTemplatesDialog.h"

#include "desk/DeskSettings.h"
#include "settings/OutsideText.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

ReplyTemplatesDialog::ReplyTemplatesDialog(QWidget* parent)
    : QDialog(parent), m_templates(DeskSettings::replyTemplates()), m_list(new QListWidget(this)),
      m_name(new QLineEdit(this)), m_text(new QPlainTextEdit(this)) {
    setObjectName(u"replyTemplatesDialog"_s);
    setWindowTitle(u"回复模板"_s);
    resize(720, 480);
    m_list->setObjectName(u"templates"_s);
    m_list->setAccessibleName(u"模板"_s);
    // shownLine is for the list alone; the template keeps its name as stored.
    for (const ReplyTemplate& known : m_templates)
        m_list->addItem(shownLine(known.name, 40));
    m_name->setObjectName(u"name"_s);
    m_name->setAccessibleName(u"模板名称"_s);
    m_text->setObjectName(u"text"_s);
    m_text->setAccessibleName(u"模板正文"_s);
    m_text->setTabChangesFocus(true);

    auto* add = new QPushButton(u"新建(&N)"_s, this);
    add->setObjectName(u"add"_s);
    m_remove = new QPushButton(u"删除(&D)"_s, this);
    m_remove->setObjectName(u"remove"_s);
    auto* placeholders =
        new QLabel(u"可用的占位符：%1。“样品已寄出”会先询问快递信息，并把申请改为已寄样。"_s.arg(
                       replyPlaceholders().join(u" "_s)),
                   this);
    placeholders->setTextFormat(Qt::PlainText);
    placeholders->setWordWrap(true);

    // Connected before the first row is chosen at the end of the constructor, since that choice is
    // what first fills the fields.
    connect(m_list, &QListWidget::currentRowChanged, this, &ReplyTemplatesDialog::showTemplate);
    // The template is appended before its row becomes current, because setCurrentRow leads to
    // showTemplate(), which reads m_templates at that row.
    connect(add, &QPushButton::clicked, this, [this] {
        keepShown();
        m_templates.push_back({u"新模板"_s, u"{申请人}，您好：\n\n\n\n{签名}\n"_s});
        m_list->addItem(m_templates.back().name);
        m_list->setCurrentRow(m_list->count() - 1);
        m_name->setFocus();
        m_name->selectAll();
    });
    connect(m_remove, &QPushButton::clicked, this, [this] {
        if (m_shown < 0 || m_templates[std::size_t(m_shown)].builtIn)
            return;
        // m_shown is cleared first, so that keepShown() cannot write the removed template's text
        // into the one that moves up into its place. With rows 4, 5 and 6, removing 5 makes the
        // old 6 the new 5. Taking the item out can itself change the current row while the numbers
        // are still shifting, so showTemplate() is called once more for the row the list settles
        // on.
        const int row = m_shown;
        m_shown = -1;
        m_templates.erase(m_templates.begin() + row);
        delete m_list->takeItem(row);
        showTemplate(m_list->currentRow());
    });
    // textEdited comes only from typing, not from the setText in showTemplate(), so loading a
    // template does not rename a row.
    connect(m_name, &QLineEdit::textEdited, this, [this](const QString& name) {
        if (m_shown >= 0)
            m_list->item(m_shown)->setText(shownLine(name, 40));
    });

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Save)->setText(u"保存"_s);
    buttons->button(QDialogButtonBox::Cancel)->setText(u"取消"_s);
    connect(buttons, &QDialogButtonBox::accepted, this, &ReplyTemplatesDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* side = new QVBoxLayout;
    side->addWidget(m_list, 1);
    auto* listButtons = new QHBoxLayout;
    listButtons->addWidget(add);
    listButtons->addWidget(m_remove);
    side->addLayout(listButtons);
    auto* edit = new QVBoxLayout;
    edit->addWidget(m_name);
    edit->addWidget(m_text, 1);
    edit->addWidget(placeholders);
    auto* body = new QHBoxLayout;
    body->addLayout(side);
    body->addLayout(edit, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addWidget(buttons);
    // Loads the first template through currentRowChanged; m_shown is still -1, so the empty fields
    // are not kept anywhere.
    m_list->setCurrentRow(0);
}

// Does nothing while no valid template is shown. A name left blank is not taken over: the template
// keeps its last one, while its text is stored even when empty.
void ReplyTemplatesDialog::keepShown() {
    if (m_shown < 0 || m_shown >= int(m_templates.size()))
        return;
    ReplyTemplate& shown = m_templates[std::size_t(m_shown)];
    if (!shown.builtIn && !m_name->text().trimmed().isEmpty())
        shown.name = m_name->text().trimmed();
    shown.text = m_text->toPlainText();
}

// The order matters: the fields are saved under the old m_shown before it moves to the new row. A
// row outside the list, such as -1 when nothing is selected, empties the fields and disables
// removing.
void ReplyTemplatesDialog::showTemplate(int row) {
    keepShown();
    m_shown = row;
    const bool known = row >= 0 && row < int(m_templates.size());
    const ReplyTemplate shown = known ? m_templates[std::size_t(row)] : ReplyTemplate{};
    m_name->setText(shown.name);
    m_name->setReadOnly(shown.builtIn);
    m_text->setPlainText(shown.text);
    m_remove->setEnabled(known && !shown.builtIn);
}

// The template still in the fields has not been carried back by a change of row, so it is kept
// before storing.
void ReplyTemplatesDialog::accept() {
    keepShown();
    DeskSettings::setReplyTemplates(m_templates);
    QDialog::accept();
}
