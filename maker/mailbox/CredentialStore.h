#pragma once

#include <QString>

#include <optional>

// The system's credential store: the Secret Service (through QtKeychain) on Linux, the Credential
// Manager on Windows. `service` and `key` name the entry together.

// The secret stored under them; none when there is none or the store cannot be reached.
std::optional<QString> readCredential(const QString& service, const QString& key);

// Stores the secret under them; empty on success, otherwise the store's own reason.
QString writeCredential(const QString& service, const QString& key, const QString& secret);
