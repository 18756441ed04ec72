#pragma once

#include <QString>

// The question asked before unsaved changes would be lost, behind an interface so that tests
// answer it instead of a dialog.
class ChangesQuestion {
public:
    enum class Answer { Save, Discard, Cancel };

    virtual ~ChangesQuestion() = default;
    virtual Answer ask(const QString& text) = 0;
};
