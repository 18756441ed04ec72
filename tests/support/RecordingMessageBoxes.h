#pragma once

#include "form/MessageBoxes.h"

#include <QStringList>

// Message boxes that only remember what they were asked to show.
class RecordingMessageBoxes final : public MessageBoxes {
public:
    void information(const QString& text) override { informations.append(text); }
    void error(const QString& text) override { errors.append(text); }
    int count() const { return static_cast<int>(informations.size() + errors.size()); }
    void clear() {
        informations.clear();
        errors.clear();
    }

    QStringList informations;
    QStringList errors;
};
