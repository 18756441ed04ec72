/*
 * Takes a reading through the stages Password and Reading and back to Idle. start loads the
 * settings and looks for a password, read fetches the Sent folder's password when such a folder is
 * set, and readFolders does the network and archive work on the worker thread. Callbacks that may
 * come late compare the attempt number they captured with m_attempt, so those of a cancelled or
 * answered attempt do nothing. The thread writes m_collection and m_problem, which the finished
 * handler reads after it.
 */
#include "maker/collect/MailboxFetch.h"

#include "maker/archive/RequestArchive.h"
#include "maker/mailbox/ImapCancel.h"
#include "maker/mailbox/MailboxPassword.h"

#include <QElapsedTimer>
#include <QMetaObject>

using namespace Qt::StringLiterals;

MailboxFetch::MailboxFetch(QObject* parent) : QObject(parent) {
    qRegisterMetaType<MailboxCollection>();
    connect(&m_run, &WorkerRun::progressed, this,
            [this](qint64 fetched, qint64 total) { Q_EMIT progress(fetched, total); });
    connect(&m_run, &WorkerRun::finished, this, [this] {
        // Idle comes before the signal, so that running() is already false in the slots that hear
        // it.
        m_stage = Stage::Idle;
        Q_EMIT finished(m_collection, m_problem);
    });
}

// The window goes while mails arrive: the run's stop ends the connection now, what arrived is
// stored.
MailboxFetch::~MailboxFetch() = default;

bool MailboxFetch::start(const QString& iniPath, const QString& archivePath, Asking asking) {
    if (running())
        return false;
    m_asking = asking;
    // Each reading has its own cancel object, so a cancel of the one before does not reach it.
    m_cancel = std::make_shared<ImapCancel>();
    m_stage = Stage::Password;
    const quint64 attempt = ++m_attempt;
    const MailboxSettingsLoad load = loadMailboxSettings(iniPath, mailboxFieldName);
    if (!load.problem.isEmpty()) {
        // The reading counts as started even now: the problem follows through finished, after
        // start has returned.
        endLater(load.problem);
        return true;
    }
    m_settings = load.settings;
    m_archivePath = archivePath;
    // When the environment variable holds a value, the maker is not asked up front even with
    // asking each time switched on. The question is queued so that start returns first, and it is
    // dropped if a cancel comes in between.
    if (m_askEachTime && qEnvironmentVariableIsEmpty(mailboxPasswordVariable)) {
        QMetaObject::invokeMethod(
            this,
            [this, attempt] {
                if (attempt == m_attempt)
                    askMaker(u"每次收取时询问密码：这里输入的密码只用于这次收取，不会保存。"_s);
            },
            Qt::QueuedConnection);
        return true;
    }
    storedMailboxPasswordLater(m_settings.account(), this, [this, attempt](PasswordLookup lookup) {
        // The lookup may answer after a cancel or after the maker typed a password. Its password
        // is then of no use, but is wiped before it is dropped.
        if (attempt != m_attempt || m_stage != Stage::Password) {
            if (lookup.password)
                wipePassword(*lookup.password);
            return;
        }
        if (lookup.password)
            return read(std::move(*lookup.password));
        if (!lookup.problem.isEmpty())
            return askMaker(lookup.problem +
                            u"。\n也可以在这里输入密码，只用于这次收取，不会保存。"_s);
        askMaker(u"还没有保存邮箱 %1 的密码。这里输入的密码只用于这次收取；要让桌面记住它，"
                 u"请在“邮箱设置…”中保存。"_s.arg(m_settings.account()));
    });
    return true;
}

void MailboxFetch::cancel() {
    // Also before the reading starts: one started after this ends at once.
    if (m_cancel)
        m_cancel->cancel();
    m_run.requestStop();
    if (m_stage == Stage::Password) {
        // No worker runs at this stage, so the end has to be announced here. The number is raised
        // before endLater captures it: with attempt 4 pending, the lookup of 4 goes stale, while
        // the ending posted for 5 still matches.
        ++m_attempt;
        endLater(u"已取消收取"_s);
    }
}

void MailboxFetch::givePassword(QString password) {
    // An empty password during the Password stage counts as a cancel; at another stage the
    // password is wiped and ignored.
    if (m_stage != Stage::Password || password.isEmpty()) {
        wipePassword(password);
        if (m_stage == Stage::Password)
            cancel();
        return;
    }
    // Makes a lookup still under way stale, so that it cannot start a second reading.
    ++m_attempt;
    read(std::move(password));
}

void MailboxFetch::askMaker(const QString& why) {
    if (m_asking == Asking::Never) {
        m_stage = Stage::Idle;
        MailboxCollection none;
        none.passwordMissing = true;
        Q_EMIT finished(none, why);
        return;
    }
    // The stage stays Password, and the reading waits here until givePassword or cancel is called.
    Q_EMIT passwordWanted(m_settings.account(), why);
}

void MailboxFetch::endLater(const QString& problem) {
    const quint64 attempt = m_attempt;
    QMetaObject::invokeMethod(
        this,
        [this, attempt, problem] {
            if (attempt != m_attempt || m_stage != Stage::Password)
                return;
            m_stage = Stage::Idle;
            Q_EMIT finished({}, problem);
        },
        Qt::QueuedConnection);
}

void MailboxFetch::read(QString password) {
    m_stage = Stage::Reading;
    if (!m_sentFolder)
        return readFolders(std::move(password), {});
    const quint64 attempt = m_attempt;
    // The mailbox password waits inside the callback during this lookup, so the callback has to
    // wipe both passwords when it finds itself outdated.
    storedMailboxPasswordLater(
        m_sentFolder->credentialKey, this,
        [this, attempt, password = std::move(password)](PasswordLookup sent) mutable {
            if (attempt != m_attempt || m_stage != Stage::Reading || m_run.isRunning()) {
                wipePassword(password);
                if (sent.password)
                    wipePassword(*sent.password);
                return;
            }
            // Gives a reason when the store simply holds no password; otherwise sentFailure would
            // stay empty, as if the folder had been read.
            if (!sent.password && sent.problem.isEmpty())
                sent.problem = u"还没有保存回复邮箱的密码，发件箱未读取"_s;
            readFolders(std::move(password), std::move(sent));
        });
}

void MailboxFetch::readFolders(QString password, PasswordLookup sent) {
    m_collection = {};
    m_problem.clear();
    std::optional<SentFolderAccount> sentFolder = sent.password ? m_sentFolder : std::nullopt;
    // The thread works on its own copies of the settings, path and accounts, so setSentFolder
    // called during its run counts for the next reading. The lambda is mutable because the
    // passwords are moved out of it.
    auto reading = [this, settings = m_settings, archivePath = m_archivePath, cancel = m_cancel,
                    password = std::move(password), sentFolder = std::move(sentFolder),
                    sent = std::move(sent)]() mutable {
        RequestArchive archive;
        if (m_problem = archive.open(archivePath); !m_problem.isEmpty())
            return wipePassword(password);

        // The window hears of progress a few times a second, not once per mail: ten thousand
        // posted events would be work of their own for it.
        QElapsedTimer shown;
        SyncLimits limits;
        limits.batchMails = batchMails;
        m_collection = collectMailbox(
            settings, std::move(password), archive,
            [&](const SyncProgress& now) {
                if (now.stage != ImapStage::Fetching) {
                    m_run.post([this, stage = now.stage] { Q_EMIT stageReached(stage); });
                    return;
                }
                // The end of a batch is reported even within the 100 ms: of 250 mails, the counts
                // 100, 200 and 250 go out whatever the timer says.
                const bool batchEnd = now.fetched % batchMails == 0 || now.fetched == now.total;
                if (shown.isValid() && shown.elapsed() < 100 && !batchEnd)
                    return;
                shown.start();
                m_run.progress(now.fetched, now.total, {});
            },
            limits, cancel.get(), mailboxFieldName);
        wipePassword(password);
        // Has to follow the assignment from collectMailbox, which replaces the whole collection.
        m_collection.sentFailure = sent.problem;
        // The Sent folder is read only after a complete mailbox reading that was not cancelled;
        // otherwise its password is wiped unused.
        if (!sentFolder || !m_collection.outcome.complete() || m_collection.outcome.cancelled) {
            if (sent.password)
                wipePassword(*sent.password);
            return;
        }
        const MailboxCollection found =
            collectSentFolder(sentFolder->imap, std::move(*sent.password), archive, {}, limits,
                              cancel.get(), mailboxFieldName);
        wipePassword(*sent.password);
        // Only the answers and the failure text are taken over, so trouble in the Sent folder
        // leaves the mailbox's own outcome as it was.
        m_collection.sentAnswers = found.outcome.answers;
        m_collection.sentFailure = found.failure;
    };
    // A stop, the cancel's or the destructor's, ends the connection at once: a read waiting for
    // a silent server wakes now, not at its time limit.
    m_run.start(std::move(reading), [cancel = m_cancel] { cancel->cancel(); });
}
