#pragma once

#include "desk/DateField.h"
#include "desk/DeskPage.h"
#include "maker/archive/RequestArchive.h"
#include "maker/archive/RequestWork.h"
#include "maker/collect/MailboxFetch.h"
#include "maker/collect/NewRequestsNotice.h"
#include "maker/collect/ReadingSchedule.h"
#include "maker/collect/RequestExport.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>
#include <optional>

class MailFileImportRun;
class MailboxPasswordDialog;
class MessageBoxes;
class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableView;
class QTemporaryDir;
class QTimer;
class ChartSliceBar;
class Clock;
class StateCountsLine;
struct MailFileImport;
struct MailboxCollection;
class RequestTableModel;
class WorkerRun;

// Where the requests page reads and writes; tests give folders of their own.
struct RequestsPageEnvironment {
    MessageBoxes* messageBoxes;   // not owned
    QString archivePath;          // the maker's default archive in the program
    QString mailboxIniPath;       // mailbox.ini beside it in the program
    const Clock* clock = nullptr; // now for the waiting and the filters; the system's when null
    // The schedule's minute: a minute but in tests, which run the schedule faster.
    std::chrono::milliseconds scheduleMinute = std::chrono::minutes(1);
};

// 申请: the archive's requests as a live table, newest first. The search box narrows every
// column as one types; the date range, the province and the model narrow further; the count
// says how many requests are shown (“正在计数…” while it is counted after the first page).
// “收取新申请” reads the mailbox in a thread of its own, with progress and a cancel that keeps what
// was fetched; “导入邮件文件…” reads mail files so. “导出表格” writes the requests shown in a
// thread of its own too, with progress and a cancel that leaves no file. A request not yet opened
// is bold. The count and the status are their own screen-reader names, so that a reader hears them
// change.
//
// Each request's state, owner and follow-up day change from the table — its context menu (the
// menu key, Shift+F10) or a key each: Ctrl+1 新申请, Ctrl+2 已联系, Ctrl+3 已寄样…, Ctrl+4 已完成…,
// Ctrl+5 已拒绝…, Ctrl+U 负责人…, Ctrl+G 下次跟进… — for every selected row at once, asking what
// the change needs (ProgressChangeDialog). The counts per state, one line whose parts narrow the
// table, and the requests past the 24-hour promise stand above the table. Another desk's changes
// to the archive show within a second: the page reads the archive's change stamp three times a
// second and reads the rows in sight again when it moved.
class RequestsPage final : public DeskPage {
    Q_OBJECT

public:
    RequestsPage(const RequestsPageEnvironment& environment, QWidget* parent = nullptr);
    ~RequestsPage() override;

    QString title() const override;
    bool mayClose() override;

    RequestTableModel* model() const { return m_model.get(); }
    // Starts writing the shown requests to `path`, CSV or XLSX by its suffix, off the window's
    // thread; `exported` tells the end. Empty when started, otherwise the Chinese text the page
    // shows (a file it may not write over, an export under way).
    QString exportTo(const QString& path);
    bool isExporting() const;
    // Stops the export under way: no file is written, the one at its path stays as it was.
    void cancelExport();
    // Shows the request at `row` in its own window and counts it as seen.
    void openRequest(int row);
    void fetchNewRequests();
    // Reads mail files and folders (.eml, mbox, Maildir) into the archive in a thread of its own,
    // as “收取新申请” reads the mailbox.
    void importMailFiles(const QStringList& paths);
    // The deployment's provinces, in the order the customers' window offers them: the 省份
    // filter lists them so, the others after.
    void setProvinceOrder(const QStringList& provinces);
    // Changes the selected requests (the current one when none is selected) as `asked` says,
    // asking what it needs; what was done goes to the status line.
    void changeSelected(const ProgressChange& asked);
    // Asks what the change needs of these requests (ProgressChangeDialog) and makes it.
    void changeRequests(const std::vector<SeenRequest>& seen, const ProgressChange& asked);
    // Reads the rows in sight and the counts again, keeping the selection.
    void refreshFromArchive();
    QTableView* table() const { return m_table; }
    StateCountsLine* stateCounts() const { return m_stateCounts; }

    // The schedule's reading (RequestsPageSchedule.cpp): as “收取新申请”, but it never asks for
    // a password and never opens a dialog; skipped while a reading or an import runs.
    void fetchOnSchedule();
    // Whether a tray shows the notices of new requests; without one the status line says them.
    void setTrayNotices(bool shown) { m_trayNotices = shown; }
    // 桌面设置…: the dialog, then the schedule as saved.
    void openDeskSettings();
    // Narrows the table to a chart's part besides its filters, until the maker drops it
    // (ChartSliceBar); an empty slice drops it.
    void showSlice(const RequestSlice& slice);

Q_SIGNALS:
    // The table's filter changed: what the 统计 page counts.
    void filterChanged(const RequestFilter& filter);
    void exported(const QString& path, const RequestExport& result);
    // A reading of the schedule brought new requests.
    void newRequestsArrived(const NewRequestsNotice& notice);
    // 桌面设置 were saved (the tray's choice among them).
    void deskSettingsChanged();

private:
    void applyFilter();
    void makeChangeActions();
    void showProgressMenu(const QPoint& at);
    void watchArchive();
    void showStateCounts();
    void chooseCountPart(std::optional<RequestState> state, bool overdue);
    void markAllSeen();
    void refreshOwners();
    QDateTime now() const;
    void refreshPickLists();
    void showCount();
    void exportTable();
    void exportFinished(const QString& path, const RequestExport& result);
    void editMailboxSettings();
    void fetchFinished(const MailboxCollection& collection, const QString& problem);
    QPushButton* makeImportButton();
    void importFinished(const MailFileImport& import);
    void askPassword(const QString& account, const QString& why);
    QString rawMailFile(qint64 id);
    bool startFetch(MailboxFetch::Asking asking);
    // The schedule's part (RequestsPageSchedule.cpp).
    QWidget* makeScheduleControls();
    void armSchedule();
    void readingBegins();
    // Ends the schedule's view of a reading; true when it said the status itself.
    bool scheduleHeardEnd(bool scheduled, const MailboxCollection& collection, QString& text);

    RequestsPageEnvironment m_environment;
    QStringList m_provinceOrder;
    RequestArchive m_archive;
    RequestWork m_work{m_archive};
    qint64 m_stamp = 0;
    int m_quietTicks = 0; // watches since the table was last read
    QTimer* m_watch;
    QList<QAction*> m_changeActions;
    std::vector<ProgressChange> m_changeChoices; // what each of m_changeActions changes
    std::unique_ptr<RequestTableModel> m_model;
    MailboxFetch* m_fetch;
    MailFileImportRun* m_import;                        // made with its button
    QPointer<MailboxPasswordDialog> m_passwordQuestion; // open while a reading waits for it
    std::unique_ptr<QTemporaryDir> m_rawMails;          // the .eml files opened this session
    QTimer* m_typing;
    QLineEdit* m_search;
    QCheckBox* m_byDate;
    DateField* m_from;
    DateField* m_to;
    QComboBox* m_provinceChoice;
    QComboBox* m_modelChoice;
    QComboBox* m_stateChoice;
    QComboBox* m_ownerChoice;
    QCheckBox* m_overdueOnly;
    QCheckBox* m_followUpDue;
    StateCountsLine* m_stateCounts;
    RequestSlice m_slice; // a chart's part the table is narrowed to
    ChartSliceBar* m_sliceBar;
    QPushButton* m_markAllSeen;
    QLabel* m_count;
    QTableView* m_table;
    QPushButton* m_fetchButton;
    QPushButton* m_importButton;
    QPushButton* m_cancelButton;
    QProgressBar* m_progress;
    QPushButton* m_exportButton;
    QProgressBar* m_exportProgress;
    WorkerRun* m_export;
    bool m_openExported = false; // the maker chose the file: offer to open it
    QPushButton* m_settingsButton;
    QLabel* m_status;
    QLabel* m_emptyGuide; // what to do first, while the archive holds no request
    ReadingTimetable m_timetable;
    QTimer* m_scheduleTimer;
    QCheckBox* m_autoFetch;
    QPushButton* m_deskSettingsButton;
    bool m_scheduledReading = false; // the reading under way is the schedule's
    qint64 m_readingFrom = 0;        // the archive's last mail when the reading started
    bool m_trayNotices = false;
};
