#pragma once

#include <QObject>

class QPlainTextEdit;

// Holds a memo to a number of characters (a line break counts as one), as a line edit is held to
// its maximum length: what an insertion brings past it is cut from the end of that insertion, so
// the text around it stays whole, and textCut() tells the window. Undo takes back the insertion
// and the cut together.
class MemoLengthLimit : public QObject {
    Q_OBJECT

public:
    MemoLengthLimit(QPlainTextEdit* memo, int longest);

Q_SIGNALS:
    void textCut();

private:
    void cutExcess();

    QPlainTextEdit* m_memo;
    int m_longest;
    int m_insertionEnd = 0; // where the last change of the text ended
};
