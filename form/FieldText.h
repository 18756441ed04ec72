#pragma once

#include <QString>

#include <functional>

class QObject;
class QWidget;

// How a field's control gives and takes its text, whatever control it is: a combo box, a line
// edit or a memo (QPlainTextEdit). The window reads and writes the request's fields through these
// alone (form/MainFrmSubmit.cpp, form/MainFrmDraft.cpp).

// The control's text as the request carries it: a memo's line breaks as CR LF.
QString fieldText(const QWidget* control);

// Shows a text, memo breaks as CR LF, where the control takes it as it stands, had the user typed
// or pasted it: no longer than it takes, and nothing its validator refuses or would change.
// Elsewhere the control keeps what it has. A combo box selects the item of that text, if any.
void showFieldText(QWidget* control, const QString& text);

// Calls `changed` (in `context`) after each change of the control's text.
void onFieldTextChanged(QWidget* control, QObject* context, const std::function<void()>& changed);
