#pragma once

#include "ui/MessageBoxes.h"

#include <QStringList>

// Message boxes that only remember what they were asked to show; a question gets `answer`.
class RecordingMessageBoxes final : public MessageBoxes {
public:
    void information(const QString& text) override { informations.append(text); }
    void error(const QString& text) override { errors.append(text); }
    bool question(const QString& text) override {
        questions.append(text);
        return answer;
    }
    int count() const {
        return static_cast<int>(informations.size() + errors.size() + questions.size());
    }
    void clear() {
        informations.clear();
        errors.clear();
        questions.clear();
    }

    QStringList informations;
    QStringList errors;
    QStringList questions;
    bool answer = false;
};
