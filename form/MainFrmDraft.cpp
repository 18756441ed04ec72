// The draft: what the customer typed comes back at the next start, kept a short pause after each
// change and at once when the window closes.
#include "form/MainFrm.h"

#include "form/FieldText.h"
#include "request/RequestDraft.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QSignalBlocker>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

// Long enough to write once per pause in the typing, short enough that a crash loses little.
constexpr int draftPauseMs = 2000;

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
    for (QWidget* control : m_fieldControls)
        onFieldTextChanged(control, m_draftPause, restartPause);
}

void TForm_Main::restoreDraft(const RequestTexts& draft) {
    // Each text is shown where its control takes it; elsewhere the control keeps what it has, as
    // it would without a draft. A hand-edited draft brings no words into a digits-only field.
    // The province first and its cities after it, so that the kept city is not replaced by the
    // first of the list; the cascade runs only where the start could fill the lists.
    {
        const QSignalBlocker quiet(cbb_Region1);
        showFieldText(cbb_Region1, draft.cbb_Region1);
    }
    if (m_citiesByProvince)
        cbb_Region1Change(cbb_Region1);
    for (std::size_t i = 0; i < requestFields.size(); ++i) {
        if (requestFields[i].text != &RequestTexts::cbb_Region1)
            showFieldText(m_fieldControls[i], draft.*requestFields[i].text);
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
