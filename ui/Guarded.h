#pragma once

#include "ui/MessageBoxes.h"

#include <exception>
#include <utility>

// Runs an event handler so that an error it raises is shown to the user in an error box and
// the program goes on, as the window toolkit's default error report would.
template <typename Handler> void runGuarded(MessageBoxes& messageBoxes, Handler&& handler) {
    try {
        std::forward<Handler>(handler)();
    } catch (const std::exception& error) {
        messageBoxes.error(QString::fromUtf8(error.what()));
    }
}
