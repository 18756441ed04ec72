#pragma once

#include <QValidator>

// Keeps a line edit to one line, as the request mail carries each field but a memo on a line of
// its own: a line break that a paste brings in (CR LF, CR, LF, NEL, U+2028, U+2029) becomes a
// space. Typing cannot enter one anyway.
class OneLineValidator : public QValidator {
    Q_OBJECT

public:
    using QValidator::QValidator;

    State validate(QString& input, int& position) const override;
};
