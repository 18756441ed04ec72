#pragma once

#include <QString>

#include <functional>
#include <optional>

class QObject;

// The code-signing certificate's password for a hand-out: the one the maker typed, else the one
// the system's credential store keeps for that certificate, in an entry of the hand-out's own
// (apart from the mailbox's) under the certificate's absolute path. Typed with `remember`, it is
// put there for the next hand-out.
struct SigningPasswordAnswer {
    std::optional<QString> password; // none: nothing typed and none kept
    QString problem; // Chinese: why there is none, or why the typed one could not be kept
};

// Without waiting on the store, which may be locked and ask its user first: `answered` runs later
// in the thread of `context`, which must run an event loop; not at all when `context` is gone.
void signingPasswordLater(const QString& pkcs12, QString typed, bool remember, QObject* context,
                          std::function<void(SigningPasswordAnswer)> answered);
