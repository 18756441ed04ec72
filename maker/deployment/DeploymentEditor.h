#pragma once

#include "maker/deployment/MailAccount.h"
#include "maker/deployment/PickListContent.h"
#include "settings/SettingsDocument.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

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

    // Writes what changed: config.xml in its own encoding, then mail.ini (from `templateIni`
    // when the folder has none). Returns notes for the maker (empty when there is nothing to
    // say). Raises std::runtime_error with a Chinese text when something could not be saved;
    // what was saved before that counts as saved. `step` is told what is being done, for a
    // window that shows it.
    QStringList save(const MailAccount& account, const PickListContent& lists,
                     const QByteArray& templateIni,
                     const std::function<void(const QString& doing)>& step = {});

private:
    QString m_folder;
    MailAccount m_account;
    QString m_accountProblem;
    SettingsDocument m_config;
    bool m_hasLists = false;
    QString m_listsProblem;
    PickListContent m_lists; // as in the file
};
