#pragma once

#include "desk/DeskPage.h"
#include "desk/HandoutDialog.h"
#include "maker/deployment/DeploymentCheckRun.h"
#include "maker/deployment/DeploymentEditor.h"
#include "maker/handout/HandoutRun.h"
#include "maker/run/WorkerRun.h"

#include <functional>
#include <optional>

class AccountForm;
class ChangesQuestion;
class ListsPanel;
class MessageBoxes;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;

// What the deployment page needs from the program around it.
struct DeploymentPageEnvironment {
    MessageBoxes* messageBoxes;       // not owned
    ChangesQuestion* changesQuestion; // not owned
    QString examplesDir;              // config.xml and mail.ini to make a folder from
    QString kitFolder;                // the maker's kit: what setup programs are made from
    // The lines of the customers' window that would cut a mailbox address, measured in its fonts
    // (linesCuttingMailbox); called on the check's thread. Without it the check skips that step.
    std::function<QStringList(const QString& mailbox)> linesCuttingMailbox = {};
};

// 发布: the folder that goes to the customers, edited, saved, checked and tried with a test mail.
class DeploymentPage final : public DeskPage {
    Q_OBJECT

public:
    explicit DeploymentPage(const DeploymentPageEnvironment& environment,
                            QWidget* parent = nullptr);

    // The tab's text, known before the page is built.
    static QString tabTitle();
    QString title() const override { return tabTitle(); }
    bool mayClose() override;

    // Each asks about unsaved changes first; false when nothing was opened or made.
    bool openFolder(const QString& folder);
    bool createFolder(const QString& folder);
    // Saves what changed, off the window's thread: the window keeps answering, the page busy,
    // until it returns. False (after telling the maker why) when something was not saved.
    bool save();
    // Saves first, then runs the deployment check (with one test mail when sendTest) off the
    // window's thread; its lines appear as they come.
    void startCheck(bool sendTest);
    // Saves first, then checks and hands the folder out as `choice` says, off the window's
    // thread: the check's lines appear as they come, then the progress; a ✗ stops it.
    void startHandout(const HandoutChoice& choice);

    bool isModified() const;
    // The provinces of the folder's list as the customers' window offers them; empty without one.
    QStringList provinceNames() const;
    bool isBusy() const;

Q_SIGNALS:
    void checkFinished(bool passed);
    void handoutFinished(const HandoutResult& result);

private:
    void buildLayout();
    void chooseFolder();
    void chooseNewFolder();
    bool settleChanges();
    void showOpened();
    void refreshState();
    void setNotes(const QStringList& notes);
    void addResult(const CheckLine& line);
    void finishCheck(bool passed);
    void chooseHandout();
    void runHandout(const HandoutChoice& choice, const std::optional<SigningIdentity>& signing);
    void showHandoutProgress(int percent, const QString& what);
    void finishHandout(const HandoutResult& result);

    DeploymentPageEnvironment m_environment;
    DeploymentEditor m_editor;
    DeploymentCheckRun m_check;
    HandoutRun m_handout;
    WorkerRun m_saving{this};    // after m_editor: the save under way ends before it goes
    HandoutChoice m_lastHandout; // offered again, without its password
    bool m_awaitingSigningPassword = false; // the credential store's answer, before a hand-out
    int m_failedSteps = 0;

    QLabel* m_folderLabel;
    QPushButton* m_open;
    QPushButton* m_create;
    QPushButton* m_save;
    QPushButton* m_checkButton;
    QPushButton* m_testMail;
    QPushButton* m_handoutButton;
    QLabel* m_notes;
    QWidget* m_content;
    AccountForm* m_account;
    ListsPanel* m_lists;
    QProgressBar* m_busy;
    QLabel* m_busyText;
    QListWidget* m_results;
};
