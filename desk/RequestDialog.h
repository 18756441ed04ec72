#pragma once

#include "maker/archive/ReceivedRequest.h"

#include <QDialog>

#include <functional>
#include <optional>
#include <vector>

class Clock;
class MessageBoxes;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QListWidget;
class QTreeWidget;
class RequestArchive;
class RequestRecord;

// What the requests page gives a request's view.
struct RequestViewEnvironment {
    // The page's archive, for the request's follow-up, history, notes and the customer's other
    // requests; not owned. Without one the view shows the request alone.
    RequestArchive* archive = nullptr;
    const Clock* clock = nullptr; // not owned; the system's when null
    QString user = {};            // who writes the notes
    // The .eml file of the request with that id, or empty when the archive has no bytes of it.
    std::function<QString(qint64 id)> rawMailFile = {};
    // Asks what the state change of these requests needs and makes it; the view reads the
    // request again afterwards. Empty: no state change from the view.
    std::function<void(const std::vector<qint64>& ids)> changeProgress = {};
    // The request `step` rows from the one shown (-1 the previous, 1 the next) as the page lists
    // them, and the page moves to it; nothing at either end. Empty: no stepping.
    std::function<std::optional<ReceivedRequest>(int step)> step = {};
    // For the reply editor's questions; not owned. Without one (or an archive), “回复” opens the
    // system's mail program.
    MessageBoxes* messageBoxes = nullptr;
};

// One request as a record: its fields in the form's four groups (“申请表”), its whole text for
// copying (“全文”); beside them its number, state, owner, follow-up date, shipment and the wait
// against the form's 24-hour promise, the history newest first, a box for a note and the
// customer's other requests (each opens in a view of its own). The actions: “更改状态…”, “回复”
// (the desk's reply editor, ReplyEditor), “复制” (the address, the subject with the reference
// number and an answer, for web mail; and the system's mail program on an answer),
// “打开原邮件” (the mail as it arrived, opened by the system), “原邮件另存为…” (for a computer
// without a mail program), “上一份” and “下一份”.
class RequestDialog final : public QDialog {
    Q_OBJECT

public:
    RequestDialog(const ReceivedRequest& request, RequestViewEnvironment environment,
                  QWidget* parent = nullptr);

    // Writes the mail as it arrived to `path` (“.eml” added when it has another ending); empty on
    // success, otherwise the Chinese text the dialog shows.
    QString saveRawMailAs(QString path);
    // Adds the note box's text to the request's history; empty when done, otherwise why not (also
    // shown).
    QString addNote();
    const ReceivedRequest& request() const { return m_request; }
    // Asks first while a note typed is not written down.
    void reject() override;

Q_SIGNALS:
    // A note was added or the state changed: the page reads its rows again.
    void requestChanged(qint64 id);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showRequest();
    void showWork();
    void step(int rows);
    void openOtherRequest(qint64 id);
    void changeState();
    void reply();
    void replyInMailProgram();
    void openRawMail();
    void chooseRawMailCopy();
    QString rawMailFile() const;

    ReceivedRequest m_request;
    RequestViewEnvironment m_environment;
    RequestRecord* m_record;
    QPlainTextEdit* m_text;
    QLabel* m_reference;
    QLabel* m_state;
    QLabel* m_owner;
    QLabel* m_followUp;
    QLabel* m_shipment;
    QLabel* m_waiting;
    QListWidget* m_history;
    QPlainTextEdit* m_note;
    QPushButton* m_addNote;
    QTreeWidget* m_others;
    QLabel* m_status;
    QPushButton* m_changeState;
    QMenu* m_copyMenu;
};
