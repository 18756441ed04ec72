#pragma once

#include <QString>

#include <functional>
#include <optional>

class QObject;

// Where the mailbox password comes from, in this order: the environment variable
// SAMPLE_MAILBOX_PASSWORD (scripts and tests), the system's credential store (Windows Credential
// Manager, the Secret Service on Linux) where --remember-password put it, a question without echo
// on a terminal. It is never read from a file, a command line or printed.
inline constexpr char mailboxPasswordVariable[] = "SAMPLE_MAILBOX_PASSWORD";

struct PasswordLookup {
    std::optional<QString> password;
    QString problem; // Chinese, when there is no password: what the maker can do
};

// `account` names the entry in the credential store (MailboxSettings::account()).
PasswordLookup mailboxPassword(const QString& account);

// The first two of those sources only, for a window that asks in a dialog of its own.
std::optional<QString> storedMailboxPassword(const QString& account);

// The same for a window, without waiting: `answered` runs later in the thread of `context`.
// `problem` is empty when the store answered that it has none; otherwise it says in Chinese that
// the store cannot be used and what to do.
void storedMailboxPasswordLater(const QString& account, QObject* context,
                                std::function<void(PasswordLookup)> answered);

// The credential store alone, without the environment's variable: for another account than the
// request mailbox's (the reply account), whose entry `key` names.
void storedPasswordLater(const QString& key, QObject* context,
                         std::function<void(PasswordLookup)> answered);

// Asks on the terminal without echo; none when standard input is not a terminal or nothing was
// typed.
std::optional<QString> askPasswordOnTerminal(const QString& prompt);

// Puts the password into the credential store under `account`; empty on success, otherwise a
// Chinese text saying why not and what to do.
QString rememberPassword(const QString& account, const QString& password);
// The same without waiting, for a window: `answered` runs later in the thread of `context`.
void rememberPasswordLater(const QString& account, const QString& password, QObject* context,
                           std::function<void(const QString& problem)> answered);

// Overwrites the characters of a password no other string shares, then empties it. A copy that
// shares them keeps them: pass passwords on by moving them.
void wipePassword(QString& password);
