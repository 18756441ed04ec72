#pragma once

#include "request/RequestMail.h"

#include <QScrollArea>

class QLabel;
class QPlainTextEdit;

// A label for a value of outside text: plain text, wrapped, selectable; a long word of a hostile
// value wraps nowhere and is cut, never widening the window.
QLabel* outsideValueLabel(QWidget* parent);

// A request's fields as a record: the form's four groups with their titles, each field under its
// heading; a one-line field as a label, a memo as a block of its own (read-only, wrapped). Every
// text is plain text, bounded, its controls visible; none sizes the window.
class RequestRecord final : public QScrollArea {
    Q_OBJECT

public:
    explicit RequestRecord(QWidget* parent = nullptr);

    void showTexts(const RequestTexts& texts);

private:
    // One per field, in requestFields' order: a label or a memo block.
    std::array<QWidget*, requestFields.size()> m_values{};
};
