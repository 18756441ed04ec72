/*
 * Looks up, asks for and stores mailbox passwords. The blocking lookup tries the environment
 * variable, then the credential store, then the terminal, and stops at the first that yields a
 * password. The variants ending in Later answer through a callback instead and never ask on the
 * terminal. Every store access uses the same service name, so what the remember functions write
 * under an account is what the lookups read back under it.
 */
#include "maker/mailbox/MailboxPassword.h"

#include "maker/mailbox/CredentialStore.h"
#include "maker/mailbox/Terminal.h"
#include "settings/OutsideText.h"

#include <QMetaObject>
#include <QTextStream>

#include <cstdio>

#ifdef _WIN32
#include <windows.h>
#else
#include <termios.h>
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

namespace {

// The credential store's name for our entries.
const QString keychainService = u"sample-request-collect"_s;

// What the maker can do when the store cannot be used; `reason` is the store's own words.
QString unusableStore(const QString& what, const QString& reason) {
    // Both texts go into one arg() call, so a "%1" inside the store's own words stays as it is and
    // is not filled in.
    return u"%1：系统的凭据管理器无法使用（%2）。请确认它已安装、已启动并已解锁（Linux 上通常是 "
           u"GNOME 密钥环 gnome-keyring 或 KWallet），然后再试"_s.arg(what, outsideText(reason));
}

// Echo of standard input off for as long as it lives.
class NoEcho {
public:
    NoEcho() {
#ifdef _WIN32
        m_console = GetStdHandle(STD_INPUT_HANDLE);
        // False when standard input has no console mode to read; the destructor then leaves
        // everything alone.
        m_saved = GetConsoleMode(m_console, &m_mode);
        if (m_saved)
            SetConsoleMode(m_console, m_mode & ~DWORD(ENABLE_ECHO_INPUT));
#else
        m_saved = tcgetattr(STDIN_FILENO, &m_mode) == 0;
        if (m_saved) {
            // Only the copy is changed: m_mode must keep the terminal's original flags for the
            // destructor to put back.
            termios quiet = m_mode;
            quiet.c_lflag &= ~tcflag_t(ECHO);
            // TCSAFLUSH also discards input typed but not yet read, so keys pressed before the
            // question don't become part of the password.
            tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
        }
#endif
    }
    ~NoEcho() {
#ifdef _WIN32
        if (m_saved)
            SetConsoleMode(m_console, m_mode);
#else
        if (m_saved)
            tcsetattr(STDIN_FILENO, TCSAFLUSH, &m_mode);
#endif
    }
    // A copy would restore the mode when it dies, turning echo back on while the original still
    // needs it off.
    NoEcho(const NoEcho&) = delete;
    NoEcho& operator=(const NoEcho&) = delete;

private:
#ifdef _WIN32
    HANDLE m_console;
    DWORD m_mode = 0;
#else
    termios m_mode{};
#endif
    bool m_saved = false;
};

} // namespace

std::optional<QString> askPasswordOnTerminal(const QString& prompt) {
    if (!isTerminal(stdin))
        return std::nullopt;
    QString password;
    {
        // Echo goes off before the question: what is typed once it shows is never seen.
        const NoEcho quiet;
        std::fputs(prompt.toLocal8Bit().constData(), stderr);
        // The read below blocks, so the prompt has to be out before it.
        std::fflush(stderr);
        QTextStream in(stdin);
        in.readLineInto(&password);
    }
    // The Enter that ended the input was not echoed either, so the cursor is moved to a new line
    // here.
    std::fputs("\n", stderr);
    // Covers a bare Enter as well as an end of input, where nothing was read.
    if (password.isEmpty())
        return std::nullopt;
    return password;
}

std::optional<QString> storedMailboxPassword(const QString& account) {
    // A variable that is set but empty counts as unset, and the store is asked.
    if (const QString fromEnvironment = qEnvironmentVariable(mailboxPasswordVariable);
        !fromEnvironment.isEmpty())
        return fromEnvironment;
    return readCredential(keychainService, account);
}

PasswordLookup mailboxPassword(const QString& account) {
    if (std::optional<QString> stored = storedMailboxPassword(account))
        return {stored, {}};
    if (std::optional<QString> typed =
            askPasswordOnTerminal(u"邮箱 %1 的密码（输入时不显示）："_s.arg(account)))
        return {typed, {}};
    return {std::nullopt, u"没有邮箱 %1 的密码：请在终端中运行并输入密码（加 --remember-password "
                          u"可存入系统的凭据管理器），"
                          "或在脚本中通过环境变量 %2 提供"_s.arg(
                              account, QString::fromLatin1(mailboxPasswordVariable))};
}

void storedMailboxPasswordLater(const QString& account, QObject* context,
                                std::function<void(PasswordLookup)> answered) {
    if (const QString fromEnvironment = qEnvironmentVariable(mailboxPasswordVariable);
        !fromEnvironment.isEmpty()) {
        // Queued even though the password is already known: the callback never runs inside this
        // call, and Qt drops it if `context` is destroyed first.
        QMetaObject::invokeMethod(
            context,
            [password = fromEnvironment, answered]() mutable {
                answered({std::move(password), {}});
            },
            Qt::QueuedConnection);
        return;
    }
    storedPasswordLater(account, context, std::move(answered));
}

void storedPasswordLater(const QString& key, QObject* context,
                         std::function<void(PasswordLookup)> answered) {
    readCredentialLater(
        keychainService, key, context, [answered = std::move(answered)](CredentialRead read) {
            // An empty failure with no secret means the store worked but has no such entry; the
            // caller then gets neither a password nor a problem.
            if (!read.failure.isEmpty())
                answered({std::nullopt, unusableStore(u"读不到已保存的密码"_s, read.failure)});
            else
                answered({std::move(read.secret), {}});
        });
}

QString rememberPassword(const QString& account, const QString& password) {
    const QString failure = writeCredential(keychainService, account, password);
    return failure.isEmpty() ? QString()
                             : unusableStore(u"无法把密码存入系统的凭据管理器"_s, failure);
}

void rememberPasswordLater(const QString& account, const QString& password, QObject* context,
                           std::function<void(const QString& problem)> answered) {
    writeCredentialLater(keychainService, account, password, context,
                         [answered = std::move(answered)](const QString& failure) {
                             answered(
                                 failure.isEmpty()
                                     ? QString()
                                     : unusableStore(u"无法把密码存入系统的凭据管理器"_s, failure));
                         });
}

void wipePassword(QString& password) {
    // On a shared string fill() would first detach, overwriting a fresh copy while the original
    // characters stayed in memory; such a string is only let go.
    if (password.isDetached())
        password.fill(u'\0');
    password.clear();
}
