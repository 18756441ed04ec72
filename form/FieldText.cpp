#include "form/FieldText.h"

#include "mail/LineBreaks.h"
#include "request/RequestMail.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QValidator>

using namespace Qt::StringLiterals;

namespace {

// A memo's text as the user typed it, line breaks as CR LF. toPlainText() would turn a no-break
// space into a plain one; the document's raw text keeps every character and marks a break
// between paragraphs (Enter) or within one (Shift+Enter) with a separator of its own.
QString typedText(const QPlainTextEdit* memo) {
    QString text = memo->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, u'\n');
    text.replace(QChar::LineSeparator, u'\n');
    return withCrLfBreaks(text);
}

bool takes(const QLineEdit* edit, const QString& text) {
    if (text.size() > edit->maxLength())
        return false;
    const QValidator* validator = edit->validator();
    QString checked = text;
    int position = int(checked.size());
    return !validator ||
           (validator->validate(checked, position) != QValidator::Invalid && checked == text);
}

// A memo's line break, two characters in the request, is one in the memo.
bool takes(const QPlainTextEdit* /*memo*/, const QString& text) {
    return text.size() - text.count(u"\r\n"_s) <= longestFieldText;
}

} // namespace

QString fieldText(const QWidget* control) {
    if (const auto* comboBox = qobject_cast<const QComboBox*>(control))
        return comboBox->currentText();
    if (const auto* edit = qobject_cast<const QLineEdit*>(control))
        return edit->text();
    if (const auto* memo = qobject_cast<const QPlainTextEdit*>(control))
        return typedText(memo);
    return {};
}

void showFieldText(QWidget* control, const QString& text) {
    if (auto* comboBox = qobject_cast<QComboBox*>(control)) {
        if (!takes(comboBox->lineEdit(), text))
            return;
        // A text of the list selects its item; any other text is kept as typed.
        comboBox->setCurrentIndex(
            comboBox->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive));
        comboBox->setEditText(text);
        comboBox->lineEdit()->setCursorPosition(0);
    } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        if (!takes(edit, text))
            return;
        edit->setText(text);
        edit->setCursorPosition(0);
    } else if (auto* memo = qobject_cast<QPlainTextEdit*>(control)) {
        if (!takes(memo, text))
            return;
        // The memo breaks its lines at LF.
        QString typed = text;
        typed.replace(u"\r\n"_s, u"\n"_s);
        memo->setPlainText(typed);
    }
}

void onFieldTextChanged(QWidget* control, QObject* context, const std::function<void()>& changed) {
    if (auto* comboBox = qobject_cast<QComboBox*>(control))
        QObject::connect(comboBox, &QComboBox::editTextChanged, context, changed);
    else if (auto* edit = qobject_cast<QLineEdit*>(control))
        QObject::connect(edit, &QLineEdit::textChanged, context, changed);
    else if (auto* memo = qobject_cast<QPlainTextEdit*>(control))
        QObject::connect(memo, &QPlainTextEdit::textChanged, context, changed);
}
