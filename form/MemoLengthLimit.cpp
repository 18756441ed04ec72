#include "form/MemoLengthLimit.h"

#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>

MemoLengthLimit::MemoLengthLimit(QPlainTextEdit* memo, int longest)
    : QObject(memo), m_memo(memo), m_longest(longest) {
    // The document is not changed from within its own report of a change: the cut waits for
    // textChanged, which comes once the edit is complete.
    connect(
        memo->document(), &QTextDocument::contentsChange, this,
        [this](int position, int /*removed*/, int added) { m_insertionEnd = position + added; });
    connect(memo, &QPlainTextEdit::textChanged, this, &MemoLengthLimit::cutExcess);
}

void MemoLengthLimit::cutExcess() {
    // The document counts the paragraph separator that always ends it.
    const int length = m_memo->document()->characterCount() - 1;
    const int excess = length - m_longest;
    if (excess <= 0)
        return;
    const int end = qBound(excess, m_insertionEnd, length);
    QTextCursor cursor(m_memo->document());
    cursor.joinPreviousEditBlock();
    cursor.setPosition(end - excess);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    cursor.endEditBlock();
    Q_EMIT textCut();
}
