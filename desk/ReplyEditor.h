#pragma once

#include "maker/archive/ReceivedRequest.h"
#include "maker/reply/ReplyMail.h"
#include "maker/reply/ReplySending.h"
#include "maker/reply/ReplyTemplates.h"
#include "maker/run/WorkerRun.h"

#include <QDialog>

#include <vector>

class Clock;
class MessageBoxes;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class RequestArchive;

// What the request's view gives the editor.
struct ReplyEditorEnvironment {
    RequestArchive* archive = nullptr;    // records the answer and the shipment; not owned
    MessageBoxes* messageBoxes = nullptr; // not owned
    const Clock* clock = nullptr;         // the system's when null
    QString user = {};                    // who answers, in the history
};

// 回复: the desk's own answer to one request. A template (ReplyTemplates) fills the text from the
// request — 样品已寄出 asks for the shipment first and sets 已寄样 — and the maker edits it freely.
// “发送” sends it with the reply account (回复邮箱) on a thread of its own, copies it into the
// account's Sent folder and records it with the request: the first answer is the first contact.
// “复制” puts the address, the subject (with the reference number) and the text on the clipboard,
// for web mail. A failure is shown and nothing is recorded; the dialog stays open with the text.
class ReplyEditor final : public QDialog {
    Q_OBJECT

public:
    ReplyEditor(const ReceivedRequest& request, ReplyEditorEnvironment environment,
                QWidget* parent = nullptr);
    ~ReplyEditor() override;

    // Fills the text from template `index` of the chooser; a text the maker changed is replaced
    // only when they say so.
    void chooseTemplate(int index);
    // The address, the subject and the text, each on its lines, as web mail wants them pasted.
    void copyToClipboard();
    // Sends without holding the window; the dialog closes once the answer is sent and recorded.
    void send();
    bool isSending() const { return m_run.isRunning() || m_waitingForPassword; }

    // Asks first while a text the maker wrote is not sent.
    void reject() override;

Q_SIGNALS:
    // The answer was sent (and, as far as the archive could be written, recorded).
    void replied(qint64 id);

private:
    ReplyDraft draft() const;
    void sendWith(QString password);
    void sent(const ComposedReply& reply, const ReplySendResult& result);
    void setSending(bool sending, const QString& status = {});
    void askShipment();

    ReceivedRequest m_request;
    ReplyEditorEnvironment m_environment;
    std::vector<ReplyTemplate> m_templates;
    QComboBox* m_template;
    QLineEdit* m_to;
    QLineEdit* m_subject;
    QPlainTextEdit* m_text;
    QLabel* m_status;
    QPushButton* m_send;
    QPushButton* m_copy;
    QPushButton* m_account;
    bool m_waitingForPassword = false;
    int m_chosen = -1;
    QString m_filled; // the text as the template filled it
    WorkerRun m_run;  // last: it waits for the sending before the rest goes
};
