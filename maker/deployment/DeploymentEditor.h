#pragma once

#include "maker/deployment/MailAccount.h"
#include "maker/deployment/PickListContent.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <stdexcept>

// The maker answered the question about lists both sides changed with 取消: nothing was saved.
class SaveCancelled : public std::runtime_error {
public:
    SaveCancelled();
};

// The two files of a deployment folder as the maker edits them: the account of mail.ini and the
// lists of config.xml. Each is written only when it changed, so that saving the lists leaves an
// account the maker did not touch as it was, and the other way round.
class DeploymentEditor {
public:
    // Reads both files of `folder`. A file that cannot be read does not stop the other: see
    // accountProblem() and listsProblem().
    void open(const QString& folder);

    const QString& folder() const { return m_folder; }
    bool isOpen() const { return !m_folder.isEmpty(); }

    // The account as saved, and why the program could not use it as it stands (empty when it can).
    const MailAccount& account() const { return m_account; }
    const QString& accountProblem() const { return m_accountProblem; }

    // Whether config.xml was read; when not, listsProblem() says why and the lists cannot be
    // saved.
    bool hasLists() const { return m_hasLists; }
    const QString& listsProblem() const { return m_listsProblem; }
    // The lists to start editing from: those of the file, cleaned (cleanedPickListContent).
    PickListContent lists() const { return cleanedPickListContent(m_lists); }
    // The file holds entries the cleaning changed: the lists count as edited from the start.
    bool listsNeedCleaning() const { return m_hasLists && lists() != m_lists; }

    bool accountChanged(const MailAccount& account) const { return account != m_account; }
    bool listsChanged(const PickListContent& lists) const { return m_hasLists && lists != m_lists; }
    bool isModified(const MailAccount& account, const PickListContent& lists) const {
        return accountChanged(account) || listsChanged(lists);
    }

    // What keeps the changed parts from being saved; empty when nothing does.
    QStringList problems(const MailAccount& account, const PickListContent& lists) const;

    // What to do when another program changed config.xml since it was read, in a list the maker
    // changed too, each in another way: asked with the lists' names (pickListTitle, "…的城市").
    enum class ConflictChoice {
        KeepMine, // the maker's lists replace the file's
        KeepFile, // the file's lists stay, the maker's edits of them are dropped
        Cancel,   // nothing is saved
    };
    using ConflictQuestion = std::function<ConflictChoice(const QStringList& lists)>;

    // Writes what changed: config.xml in its own encoding and with its line breaks, then
    // mail.ini (from `templateIni` when the folder has none). config.xml is read again first and
    // the maker's edits are made on what it holds then, so that what another program changed
    // meanwhile (a comment, the customer's sendDateTime, another list) stays; a list both changed
    // is settled by `askConflict` (without one, nothing is saved). Returns notes for the maker
    // (empty when there is nothing to say). Raises std::runtime_error with a Chinese text when
    // something could not be saved, SaveCancelled when the maker chose to save nothing; what
    // was saved before that counts as saved. `step` is told what is being done, for a window
    // that shows it.
    QStringList save(const MailAccount& account, const PickListContent& lists,
                     const QByteArray& templateIni, const ConflictQuestion& askConflict = {},
                     const std::function<void(const QString& doing)>& step = {});

private:
    QString m_folder;
    MailAccount m_account;
    QString m_accountProblem;
    bool m_hasLists = false;
    QString m_listsProblem;
    PickListContent m_lists; // as in the file
};
