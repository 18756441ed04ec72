#pragma once

#include <QString>

// Every modal message the program shows goes through here, so tests can read them instead of
// blocking in a dialog.
class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    // A message for the user: one text and an OK button.
    virtual void information(const QString& text) = 0;
    // The report of an error that an operation raised: its text and an OK button.
    virtual void error(const QString& text) = 0;
    // A question the user answers yes or no; true for yes.
    virtual bool question(const QString& text) = 0;
};
