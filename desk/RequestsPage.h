#pragma once

#include "desk/DateField.h"
#include "desk/DeskPage.h"
#include "maker/archive/RequestArchive.h"

#include <QPointer>
#include <QString>

#include <memory>

class MailboxFetch;
class MailboxPasswordDialog;
class MessageBoxes;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableView;
class QTemporaryDir;
class QTimer;
struct MailboxCollection;
class RequestTableModel;

// Where the requests page reads and writes; tests give folders of their own.
struct RequestsPageEnvironment {
    MessageBoxes* messageBoxes; // not owned
    QString archivePath;        // the maker's default archive in the program
    QString mailboxIniPath;     // mailbox.ini beside it in the program
};

// 申请: the archive's requests as a live table, newest first. The search box narrows every
// column as one types; the date range, the province and the model narrow further; the count
// says how many requests are shown (“正在计数…” while it is counted after the first page).
// “收取新申请” reads the mailbox in a thread of its own, with progress and a cancel that keeps what
// was fetched. A request not yet opened is bold.
class RequestsPage final : public DeskPage {
    Q_OBJECT

public:
    RequestsPage(const RequestsPageEnvironment& environment, QWidget* parent = nullptr);
    ~RequestsPage() override;

    QString title() const override;
    bool mayClose() override;

    RequestTableModel* model() const { return m_model.get(); }
    // Writes the shown requests to `path`, CSV or XLSX by its suffix, and how many to `written`;
    // empty on success, otherwise the Chinese text the page shows.
    QString exportTo(const QString& path, qint64* written = nullptr);
    // Shows the request at `row` in its own window and counts it as seen.
    void openRequest(int row);
    void fetchNewRequests();

private:
    void applyFilter();
    void refreshPickLists();
    void showCount();
    void exportTable();
    void editMailboxSettings();
    void fetchFinished(const MailboxCollection& collection, const QString& problem);
    void askPassword(const QString& account, const QString& why);
    QString rawMailFile(qint64 id);

    RequestsPageEnvironment m_environment;
    RequestArchive m_archive;
    std::unique_ptr<RequestTableModel> m_model;
    MailboxFetch* m_fetch;
    QPointer<MailboxPasswordDialog> m_passwordQuestion; // open while a reading waits for it
    std::unique_ptr<QTemporaryDir> m_rawMails;          // the .eml files opened this session
    QTimer* m_typing;
    QLineEdit* m_search;
    QCheckBox* m_byDate;
    DateField* m_from;
    DateField* m_to;
    QComboBox* m_province;
    QComboBox* m_modelChoice;
    QLabel* m_count;
    QTableView* m_table;
    QPushButton* m_fetchButton;
    QPushButton* m_cancelButton;
    QProgressBar* m_progress;
    QPushButton* m_exportButton;
    QPushButton* m_settingsButton;
    QLabel* m_status;
};
