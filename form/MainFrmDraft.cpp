// The draft: what the customer typed comes back at the next start, kept a short pause after each
// change and at once when the window closes.
#include "form/MainFrm.h"

#include "request/RequestDraft.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTimer>
#include <QValidator>

using namespace Qt::StringLiterals;

namespace {

// Long enough to write once per pause in the typing, short enough that a crash loses little.
constexpr int draftPauseMs = 2000;

// Whether a line edit takes the text as it stands, had the user typed or pasted it: no longer
// than it takes, and nothing its validator refuses or would change.
bool takes(const QLineEdit* edit, const QString& text) {
    if (text.size() > edit->maxLength())
        return false;
    const QValidator* validator = edit->validator();
    QString checked = text;
    int position = int(checked.size());
    return !validator ||
           (validator->validate(checked, position) != QValidator::Invalid && checked == text);
}

// A memo's line break, two characters in the draft, is one in the memo.
bool takes(const QPlainTextEdit* /*memo*/, const QString& text) {
    return text.size() - text.count(u"\r\n"_s) <= longestFieldText;
}

void showText(QComboBox* comboBox, const QString& text) {
    // A text of the list selects its item; any other text is kept as typed.
    comboBox->setCurrentIndex(comboBox->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive));
    comboBox->setEditText(text);
    comboBox->lineEdit()->setCursorPosition(0);
}

// Shows a text of the draft where the control takes it; elsewhere the control keeps what it has,
// as it would without a draft. A hand-edited draft brings no words into a digits-only field.
void restoreText(QWidget* control, const QString& text) {
    if (auto* comboBox = qobject_cast<QComboBox*>(control)) {
        if (takes(comboBox->lineEdit(), text))
            showText(comboBox, text);
    } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        if (takes(edit, text)) {
            edit->setText(text);
            edit->setCursorPosition(0);
        }
    } else if (auto* memo = qobject_cast<QPlainTextEdit*>(control)) {
        // Kept as the request carries it, with CR LF; the memo breaks its lines at LF.
        if (takes(memo, text)) {
            QString typed = text;
            typed.replace(u"\r\n"_s, u"\n"_s);
            memo->setPlainText(typed);
        }
    }
}

} // namespace

void TForm_Main::startDraft() {
    if (m_environment.draftFile.isEmpty())
        return;
    m_textsWithoutDraft = requestTexts();
    // A draft that cannot be used is no draft: the form starts as it would without, silently.
    if (const std::optional<RequestTexts> draft = readDraft(m_environment.draftFile))
        restoreDraft(*draft);
    m_keptDraft = requestTexts();

    m_draftPause = new QTimer(this);
    m_draftPause->setObjectName(u"draftPause"_s);
    m_draftPause->setSingleShot(true);
    m_draftPause->setInterval(draftPauseMs);
    connect(m_draftPause, &QTimer::timeout, this, &TForm_Main::saveDraft);
    // Each change starts the pause anew: one write once the typing stops, not one per key.
    const auto restartPause = [this] {
        m_draftPause->start();
    };
    for (const RequestField& field : requestFields) {
        QWidget* control = findChild<QWidget*>(field.name.toString());
        if (auto* comboBox = qobject_cast<QComboBox*>(control))
            connect(comboBox, &QComboBox::editTextChanged, m_draftPause, restartPause);
        else if (auto* edit = qobject_cast<QLineEdit*>(control))
            connect(edit, &QLineEdit::textChanged, m_draftPause, restartPause);
        else if (auto* memo = qobject_cast<QPlainTextEdit*>(control))
            connect(memo, &QPlainTextEdit::textChanged, m_draftPause, restartPause);
    }
}

void TForm_Main::restoreDraft(const RequestTexts& draft) {
    // The province first and its cities after it, so that the kept city is not replaced by the
    // first of the list; the cascade runs only where the start could fill the lists.
    {
        const QSignalBlocker quiet(cbb_Region1);
        restoreText(cbb_Region1, draft.cbb_Region1);
    }
    if (m_citiesByProvince)
        cbb_Region1Change(cbb_Region1);
    for (const RequestField& field : requestFields) {
        if (field.text != &RequestTexts::cbb_Region1)
            restoreText(findChild<QWidget*>(field.name.toString()), draft.*field.text);
    }
}

void TForm_Main::saveDraft() {
    if (!m_draftPause)
        return;
    m_draftPause->stop();
    const RequestTexts texts = requestTexts();
    if (texts == m_keptDraft)
        return;
    // A failed write says nothing: the form works without its draft, and the next change or the
    // close tries again.
    if (writeDraft(m_environment.draftFile, texts))
        m_keptDraft = texts;
}

void TForm_Main::keepDraftAtClose() {
    if (!m_draftPause)
        return;
    m_draftPause->stop();
    const RequestTexts texts = requestTexts();
    // Another window of the program may have written its draft since this one last did: the
    // window closed last is the one kept. Nothing is written where the file holds these texts
    // already, or where there is no draft and nothing was typed.
    const std::optional<RequestTexts> kept = readDraft(m_environment.draftFile);
    if (kept ? *kept == texts : texts == m_textsWithoutDraft)
        return;
    if (writeDraft(m_environment.draftFile, texts))
        m_keptDraft = texts;
}

void TForm_Main::closeEvent(QCloseEvent* event) {
    keepDraftAtClose();
    QWidget::closeEvent(event);
}
