/*
 * Shows one request beside the maker's work on it: state, owner, history, notes and the same
 * customer's other requests. showRequest() fills what belongs to the request itself and ends in
 * showWork(), which reads the progress and the history from the archive again. Adding a note,
 * changing the state and sending a reply each go to the archive or a callback first, then call
 * showWork() and emit requestChanged so that the owner can refresh its rows. The archive and the
 * callbacks in the environment may be absent, and what depends on them is then disabled or takes
 * another way.
 */
#include "desk/RequestDialog.h"

#include "desk/FileChooser.h"
#include "desk/ReplyEditor.h"
#include "desk/RequestRecord.h"
#include "maker/archive/HistoryText.h"
#include "maker/archive/RequestArchive.h"
#include "maker/archive/RequestMessages.h"
#include "maker/archive/RequestWork.h"
#include "maker/archive/WaitingTime.h"
#include "maker/collect/ReplyLink.h"
#include "maker/collect/RequestReply.h"
#include "maker/reply/ReplyMail.h"
#include "request/RequestMail.h"
#include "settings/Clock.h"
#include "settings/OutsideText.h"
#include "ui/PlainMessageBox.h"

#include <algorithm>

#include <QClipboard>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The window lays out what it holds at once: a memo of megabytes would freeze it. A request typed
// in the form is far shorter; each field shows at most this much, so that every field still
// shows, and the rest of a longer one is in the original mail.
constexpr qsizetype longestField = 20'000;

// Takes the request by value because it shortens the fields in place; m_request stays whole, and
// the copy menu uses that one. A field of 20,000 characters is shown in full, one of 20,001 is
// cut. The note about the cut is added once, however many fields were shortened.
QString shownRequestText(ReceivedRequest request) {
    bool cut = false;
    for (const RequestField& field : requestFields) {
        QString& text = request.texts.*field.text;
        if (text.size() > longestField) {
            text = boundedText(text, longestField);
            cut = true;
        }
    }
    QString shown = visibleControls(requestText(request), LineBreaks::Kept);
    if (cut)
        shown += u"\n\n（有的栏太长，只显示前 %1 个字符；全文见“打开原邮件”）"_s.arg(longestField);
    return shown;
}

// Shared by opening and saving the original, which both meet a request without a stored mail.
const QString noRawMail = u"档案中没有这封邮件的原文（它是从邮件文件读入的）"_s;

// The action role keeps the button from accepting or rejecting the dialog; a click does only what
// is connected to it. The spoken name is given apart because the visible text carries the shortcut
// mark and dots.
QPushButton* actionButton(QDialogButtonBox* buttons, const QString& text, const QString& name,
                          const QString& spoken) {
    auto* button = buttons->addButton(text, QDialogButtonBox::ActionRole);
    button->setObjectName(name);
    button->setAccessibleName(spoken);
    return button;
}

// The spoken name does double duty: the constructor builds the visible caption of each fact from
// it, so changing one changes the other.
QLabel* valueLabel(const QString& name, const QString& spoken, QWidget* parent) {
    QLabel* label = outsideValueLabel(parent);
    label->setObjectName(name);
    label->setAccessibleName(spoken);
    return label;
}

// The buddy makes a shortcut such as “(&H)” in the caption move the focus to the widget it
// describes.
QLabel* captionFor(const QString& text, QWidget* buddy, QWidget* parent) {
    auto* caption = new QLabel(text, parent);
    caption->setTextFormat(Qt::PlainText);
    caption->setBuddy(buddy);
    return caption;
}

QString orNone(const QString& text) {
    return text.isEmpty() ? u"无"_s : shownLine(text, 200);
}

// Turns a moment into the maker's local time, to the minute; an invalid one gives an empty text.
QString localMinute(const QDateTime& moment) {
    return moment.isValid() ? moment.toLocalTime().toString(u"yyyy-MM-dd HH:mm"_s) : QString();
}

} // namespace

RequestDialog::RequestDialog(const ReceivedRequest& request, RequestViewEnvironment environment,
                             QWidget* parent)
    : QDialog(parent), m_request(request), m_environment(std::move(environment)) {
    setObjectName(u"requestDialog"_s);
    resize(1180, 700);

    // The request: the record, and its whole text for copying.
    auto* pages = new QTabWidget(this);
    pages->setObjectName(u"requestPages"_s);
    m_record = new RequestRecord(pages);
    m_text = new QPlainTextEdit(pages);
    m_text->setObjectName(u"requestText"_s);
    m_text->setAccessibleName(u"申请全文"_s);
    m_text->setReadOnly(true);
    m_text->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    pages->addTab(m_record, u"申请表(&F)"_s);
    pages->addTab(m_text, u"全文(&T)"_s);

    // The maker's work on it.
    auto* work = new QWidget(this);
    auto* facts = new QFormLayout;
    m_reference = valueLabel(u"reference"_s, u"申请编号"_s, work);
    m_state = valueLabel(u"state"_s, u"状态"_s, work);
    m_owner = valueLabel(u"owner"_s, u"负责人"_s, work);
    m_followUp = valueLabel(u"followUp"_s, u"下次跟进"_s, work);
    m_shipment = valueLabel(u"shipment"_s, u"寄样"_s, work);
    m_waiting = valueLabel(u"waiting"_s, u"等待时间"_s, work);
    // Each caption is the label's accessible name with a colon, so the order of this list is the
    // order on screen.
    for (QLabel* value : {m_reference, m_state, m_owner, m_followUp, m_shipment, m_waiting})
        facts->addRow(captionFor(value->accessibleName() + u'：', value, work), value);

    m_history = new QListWidget(work);
    m_history->setObjectName(u"history"_s);
    m_history->setAccessibleName(u"历史记录"_s);
    // An entry holds a heading line and its text below, so it wraps in the narrow column and is
    // not cut with dots.
    m_history->setWordWrap(true);
    m_history->setTextElideMode(Qt::ElideNone);

    m_note = new QPlainTextEdit(work);
    m_note->setObjectName(u"note"_s);
    m_note->setAccessibleName(u"备注或跟进记录"_s);
    m_note->setPlaceholderText(u"例如：电话联系，客户要 0402 封装"_s);
    m_note->setTabChangesFocus(true);
    // Room for three lines of text plus 12 pixels for the frame and margins: a line spacing of 16
    // gives a height of 60.
    m_note->setFixedHeight(m_note->fontMetrics().lineSpacing() * 3 + 12);
    m_addNote = new QPushButton(u"添加备注(&D)"_s, work);
    m_addNote->setObjectName(u"addNote"_s);
    m_addNote->setAccessibleName(u"添加备注"_s);
    m_addNote->setToolTip(u"Ctrl+Enter"_s);
    connect(m_addNote, &QPushButton::clicked, this, [this] { addNote(); });
    // The text box gets its key presses itself, so the dialog has to watch them through a filter
    // to catch Ctrl+Enter.
    m_note->installEventFilter(this);

    m_others = new QTreeWidget(work);
    m_others->setObjectName(u"sameCustomer"_s);
    m_others->setAccessibleName(u"该客户的其他申请"_s);
    m_others->setRootIsDecorated(false);
    m_others->setUniformRowHeights(true);
    m_others->setHeaderLabels({u"申请编号"_s, u"日期"_s, u"状态"_s, u"企业"_s, u"申请人"_s});
    m_others->header()->setStretchLastSection(true);
    // The id was stored in the row's first column by showWork(); the visible texts are shortened
    // and do not identify a request.
    connect(m_others, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) {
        openOtherRequest(item->data(0, Qt::UserRole).toLongLong());
    });

    m_status = valueLabel(u"viewStatus"_s, u"提示"_s, work);

    auto* side = new QVBoxLayout(work);
    side->setContentsMargins(0, 0, 0, 0);
    side->addLayout(facts);
    side->addWidget(captionFor(u"历史记录(&H)"_s, m_history, work));
    side->addWidget(m_history, 3);
    side->addWidget(captionFor(u"备注 / 跟进记录(&M)"_s, m_note, work));
    auto* noteRow = new QHBoxLayout;
    noteRow->addWidget(m_note, 1);
    noteRow->addWidget(m_addNote, 0, Qt::AlignTop);
    side->addLayout(noteRow);
    side->addWidget(captionFor(u"该客户的其他申请(&K)"_s, m_others, work));
    side->addWidget(m_others, 2);
    side->addWidget(m_status);
    // The side column keeps its width, and the request's pages take whatever the window gains or
    // loses.
    work->setFixedWidth(460);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    m_changeState = actionButton(buttons, u"更改状态(&S)…"_s, u"changeState"_s, u"更改状态"_s);
    auto* reply = actionButton(buttons, u"回复(&R)…"_s, u"reply"_s, u"回复客户"_s);
    // For web mail: each piece on its own, to paste where the web page wants it.
    auto* copy = actionButton(buttons, u"复制(&C)"_s, u"copy"_s, u"复制回信的地址、主题或正文"_s);
    m_copyMenu = new QMenu(copy);
    m_copyMenu->setObjectName(u"copyMenu"_s);
    copy->setMenu(m_copyMenu);
    auto* original = actionButton(buttons, u"打开原邮件(&O)"_s, u"openRawMail"_s, u"打开原邮件"_s);
    auto* saveOriginal =
        actionButton(buttons, u"原邮件另存为(&A)…"_s, u"saveRawMail"_s, u"原邮件另存为"_s);
    auto* previous = actionButton(buttons, u"上一份(&P)"_s, u"previousRequest"_s, u"上一份申请"_s);
    auto* next = actionButton(buttons, u"下一份(&N)"_s, u"nextRequest"_s, u"下一份申请"_s);
    buttons->button(QDialogButtonBox::Close)->setText(u"关闭"_s);
    buttons->button(QDialogButtonBox::Close)->setAccessibleName(u"关闭"_s);
    // Both are needed: the callback makes the change, and the archive is where showWork() reads
    // the outcome.
    m_changeState->setEnabled(bool(m_environment.changeProgress) && m_environment.archive);
    // Stepping needs the page's callback. openOtherRequest() leaves it out on purpose, which
    // disables both buttons in the view it opens.
    previous->setEnabled(bool(m_environment.step));
    next->setEnabled(bool(m_environment.step));

    // reject() is virtual, so the close button runs this class's own version and its question
    // about an unsaved note.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_changeState, &QPushButton::clicked, this, &RequestDialog::changeState);
    connect(reply, &QPushButton::clicked, this, &RequestDialog::reply);
    connect(original, &QPushButton::clicked, this, &RequestDialog::openRawMail);
    connect(saveOriginal, &QPushButton::clicked, this, &RequestDialog::chooseRawMailCopy);
    connect(previous, &QPushButton::clicked, this, [this] { step(-1); });
    connect(next, &QPushButton::clicked, this, [this] { step(1); });

    auto* body = new QHBoxLayout;
    body->addWidget(pages, 1);
    body->addWidget(work);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body);
    layout->addWidget(buttons);
    // Comes last because it writes to the widgets made above, the copy menu among them.
    showRequest();
    m_record->setFocus();
}

// Both the main Return key and the keypad's Enter count. Returning true ends the key press here,
// so it neither adds a line to the note nor reaches the dialog's buttons.
bool RequestDialog::eventFilter(QObject* watched, QEvent* event) {
    // Ctrl+Enter writes the note down; Enter alone starts a new line of it.
    if (watched == m_note && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            key->modifiers().testFlag(Qt::ControlModifier)) {
            addNote();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Called for the first request and after each step to another one. A change to the work on the
// same request needs only showWork().
void RequestDialog::showRequest() {
    const QString& company = m_request.texts.*requestField(u"companyName").text;
    // The title names the reference when there is one, and the company gets less room then: 20 and
    // 60 characters in place of 80.
    setWindowTitle(m_request.progress.reference.isEmpty()
                       ? u"申请 — %1"_s.arg(shownLine(company, 80))
                       : u"申请 %1 — %2"_s.arg(shownLine(m_request.progress.reference, 20),
                                               shownLine(company, 60)));
    m_record->showTexts(m_request.texts);
    m_text->setPlainText(shownRequestText(m_request));

    m_copyMenu->clear();
    const ReplyAddress address = replyAddressOf(m_request.texts);
    // Each entry holds its own copy of the text as it is now, so the menu must be filled anew
    // whenever another request is shown, or it would copy the previous customer's data.
    auto copying = [](const QString& piece) {
        return [piece] {
            QGuiApplication::clipboard()->setText(piece);
        };
    };
    QAction* copyAddress = m_copyMenu->addAction(u"回复地址(&A)"_s, this, copying(address.address));
    copyAddress->setObjectName(u"copyAddress"_s);
    copyAddress->setEnabled(!address.address.isEmpty());
    m_copyMenu->addAction(u"主题(&S)"_s, this, copying(referencedReplySubject(m_request)))
        ->setObjectName(u"copySubject"_s);
    m_copyMenu->addAction(u"回信正文(&B)"_s, this, copying(replyText(m_request)))
        ->setObjectName(u"copyAnswer"_s);
    // The whole request, not the shortened text that the page shows.
    m_copyMenu->addAction(u"申请全文(&T)"_s, this, copying(requestText(m_request)))
        ->setObjectName(u"copyRequest"_s);
    m_copyMenu->addSeparator();
    m_copyMenu->addAction(u"用系统的邮件程序回复(&M)"_s, this, &RequestDialog::replyInMailProgram)
        ->setObjectName(u"replyInMailProgram"_s);
    showWork();
}

// Fills the side column from the archive and also clears the status line, so a caller with a
// message to show must set it after this call. The note being typed is left alone. A request
// outside the archive has its note field disabled and shows the progress it came with.
void RequestDialog::showWork() {
    m_status->clear();
    m_history->clear();
    m_others->clear();
    const bool archived = m_environment.archive && m_request.id > 0;
    m_note->setEnabled(archived);
    m_addNote->setEnabled(archived);
    if (archived) {
        RequestWork work(*m_environment.archive);
        QString problem;
        // The request may have been changed since it was handed over, so the stored progress
        // replaces the one held. If none can be read, the old one stays.
        if (std::optional<RequestProgress> stored = work.progress(m_request.id, &problem))
            m_request.progress = *stored;
        // The history and the mails joined to the request in one timeline, newest first: what
        // happened last is what the maker looks for.
        struct Moment {
            QDateTime at;
            QString text;
        };
        std::vector<Moment> timeline;
        for (const HistoryEntry& entry : work.history(m_request.id, &problem))
            timeline.push_back(
                {entry.at, u"%1  %2\n%3"_s.arg(historyWhen(entry), shownLine(entry.who, 40),
                                               shownLines(historyWhat(entry), 8, 300))});
        for (const JoinedMessage& message :
             RequestMessages(*m_environment.archive).forRequest(m_request.id, &problem))
            timeline.push_back(
                {message.at,
                 u"%1  %2\n%3"_s.arg(message.at.toLocalTime().toString(u"yyyy-MM-dd HH:mm"_s),
                                     shownLine(message.from, 60),
                                     shownLines(joinedMessageWhat(message), 16, 300))});
        // Sorted oldest first and then inserted at the top one by one, which turns the order
        // round: 9:00, 10:00, 11:00 ends with 11:00 on top. At equal times the entry added later
        // stands higher, so a joined mail comes above a history entry of the same moment.
        std::stable_sort(timeline.begin(), timeline.end(),
                         [](const Moment& a, const Moment& b) { return a.at < b.at; });
        for (const Moment& moment : timeline)
            m_history->insertItem(0, new QListWidgetItem(moment.text));
        // Only the row's own data holds the id; itemActivated reads it back to open that request.
        for (const CustomerRequest& other : work.sameCustomer(m_request.id, &problem)) {
            auto* item = new QTreeWidgetItem(QStringList{
                shownLine(other.reference, 20),
                other.arrived.toLocalTime().toString(u"yyyy-MM-dd"_s), stateText(other.state),
                shownLine(other.company, 80), shownLine(other.applicant, 40)});
            item->setData(0, Qt::UserRole, other.id);
            m_others->addTopLevelItem(item);
        }
        // The reads share one problem text. What they did find is shown all the same, with the
        // problem in the status line.
        if (!problem.isEmpty())
            m_status->setText(shownLines(problem, 3));
    }
    const RequestProgress& progress = m_request.progress;
    m_reference->setText(orNone(progress.reference));
    QString state = stateText(progress.state);
    if (!progress.reason.isEmpty())
        state += u"（%1）"_s.arg(shownLine(progress.reason, 100));
    m_state->setText(state);
    m_owner->setText(orNone(progress.owner));
    m_followUp->setText(progress.followUp.isValid() ? progress.followUp.toString(Qt::ISODate)
                                                    : u"无"_s);
    m_shipment->setText(progress.shipment.isEmpty() ? u"未寄样"_s
                                                    : shownLine(progress.shipment.text(), 300));
    // The given clock decides what “now” is, and the system's serves when there is none.
    const QDateTime now =
        m_environment.clock ? m_environment.clock->now() : QDateTime::currentDateTime();
    // The text is built from the inside out: the waiting time, then the overdue remark in
    // brackets, then the arrival in front. “无” is left for a request with no valid arrival and no
    // waiting text.
    QString waiting = waitingText(progress.arrived, progress.firstContact, now);
    if (const QString overdue = overdueText(progress.arrived, progress.firstContact, now);
        !overdue.isEmpty())
        waiting += u"（%1）"_s.arg(overdue);
    if (progress.arrived.isValid())
        waiting = u"%1 收到，%2"_s.arg(localMinute(progress.arrived), waiting);
    m_waiting->setText(waiting.isEmpty() ? u"无"_s : waiting);
}

// Returns the problem, or an empty text once the note is stored. On a problem the typed note stays
// in its field to be tried again. A note of white space alone counts as empty.
QString RequestDialog::addNote() {
    const QString note = m_note->toPlainText().trimmed();
    QString problem;
    if (!m_environment.archive || m_request.id <= 0)
        problem = u"这份申请不在档案中，不能写备注。"_s;
    else if (note.isEmpty())
        problem = u"请先写下备注或跟进记录。"_s;
    else {
        const QDateTime now =
            m_environment.clock ? m_environment.clock->now() : QDateTime::currentDateTime();
        // The moment is handed over in UTC; the display turns it into local time.
        problem = RequestWork(*m_environment.archive)
                      .addNote(m_request.id, note, m_environment.user, now.toUTC());
    }
    if (!problem.isEmpty()) {
        m_status->setText(shownLines(problem, 3));
        return problem;
    }
    m_note->clear();
    // Before the message is set, because showWork() empties the status line.
    showWork();
    m_status->setText(u"备注已记下。"_s);
    Q_EMIT requestChanged(m_request.id);
    return {};
}

void RequestDialog::changeState() {
    if (!m_environment.changeProgress)
        return;
    // The callback takes a list of ids, here with this one request. Its outcome is not looked at:
    // the view is read again and requestChanged goes out even when the maker changed nothing.
    m_environment.changeProgress({m_request.id});
    showWork();
    Q_EMIT requestChanged(m_request.id);
}

// Negative rows go back and positive ones forward; the buttons pass -1 and 1. When the callback
// has no request there, the present one stays and the status line names the end that was reached.
void RequestDialog::step(int rows) {
    if (!m_environment.step)
        return;
    // The note typed belongs to the request shown: it never goes with another one.
    if (!m_note->toPlainText().trimmed().isEmpty()) {
        m_status->setText(u"备注还没有记下：先按“添加备注”或清空它，再看别的申请。"_s);
        m_note->setFocus();
        return;
    }
    const std::optional<ReceivedRequest> other = m_environment.step(rows);
    if (!other) {
        m_status->setText(rows < 0 ? u"这已是第一份申请。"_s : u"这已是最后一份申请。"_s);
        return;
    }
    m_request = *other;
    // All of the view changes here, title and copy menu included, so showWork() alone would not
    // do.
    showRequest();
}

// Reads the full request by its id, as the list holds only a summary. It may be gone from the
// archive since the list was filled, which is told apart from a failed read by the empty problem
// text.
void RequestDialog::openOtherRequest(qint64 id) {
    if (!m_environment.archive)
        return;
    QString problem;
    const std::optional<ReceivedRequest> other = m_environment.archive->request(id, &problem);
    if (!other) {
        m_status->setText(problem.isEmpty() ? u"档案中已没有这份申请。"_s : shownLines(problem, 3));
        return;
    }
    // Opened is seen, as from the table; the page reads its rows again for the bold one.
    if (other->unseen && m_environment.archive->markSeen(id))
        Q_EMIT requestChanged(id);
    // A view of its own, beside this one: stepping there would walk the page's rows, not the
    // customer's requests.
    RequestViewEnvironment environment = m_environment;
    environment.step = {};
    auto* view = new RequestDialog(*other, environment, this);
    // The view is shown without waiting for it, so it has to delete itself when closed.
    view->setAttribute(Qt::WA_DeleteOnClose);
    // A change made there can alter this request's list of others, so this view reads again and
    // passes the signal on. Views opened from views hand it up the same way, one to the next.
    connect(view, &RequestDialog::requestChanged, this, [this](qint64 changed) {
        showWork();
        Q_EMIT requestChanged(changed);
    });
    view->open();
}

// Any answer but Yes keeps the window open, including closing the question itself. An empty note,
// or one of white space, closes without asking.
void RequestDialog::reject() {
    if (!m_note->toPlainText().trimmed().isEmpty() &&
        plainMessageBox(this, QMessageBox::Question, windowTitle(),
                        u"备注还没有记下，关闭窗口就会丢掉它。仍然关闭吗？"_s,
                        QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    QDialog::reject();
}

// An empty path stands for both cases, no callback and no stored mail; callers treat them alike.
QString RequestDialog::rawMailFile() const {
    return m_environment.rawMailFile ? m_environment.rawMailFile(m_request.id) : QString();
}

// The editor needs the archive to record the answer and the message boxes to send it. Without
// either, the system's mail program is used.
void RequestDialog::reply() {
    if (!m_environment.archive || !m_environment.messageBoxes) {
        replyInMailProgram();
        return;
    }
    // Filled by position, so the values must follow the order of the members in
    // ReplyEditorEnvironment.
    ReplyEditorEnvironment environment{m_environment.archive, m_environment.messageBoxes,
                                       m_environment.clock, m_environment.user};
    ReplyEditor editor(m_request, environment, this);
    // Sending changes what the archive holds for the request, so it is read again in full. Should
    // that fail, the old copy stays and showWork() still tries for the progress. The editor lives
    // on the stack and exec() holds here until it closes, which also ends this connection.
    connect(&editor, &ReplyEditor::replied, this, [this](qint64 id) {
        if (const std::optional<ReceivedRequest> now = m_environment.archive->request(id))
            m_request = *now;
        showWork();
        Q_EMIT requestChanged(id);
    });
    editor.exec();
}

// Only opens a draft in another program. Whether it is ever sent cannot be known here, so nothing
// is recorded and requestChanged is not emitted.
void RequestDialog::replyInMailProgram() {
    const QUrl link = replyLink(m_request);
    if (link.isEmpty())
        plainMessageBox(this, QMessageBox::Information, windowTitle(),
                        u"这份申请没有可回复的地址：“邮箱”和“企业邮箱”都不是一个邮件地址。"
                        "请用申请里的电话等方式联系客户。"_s);
    else if (!QDesktopServices::openUrl(link))
        plainMessageBox(this, QMessageBox::Warning, windowTitle(),
                        u"无法打开系统的邮件程序。用网页邮箱回复时，按“复制”取得回复地址、"
                        "主题和回信正文，粘贴到网页里。"_s);
}

// Opens the stored file itself. If no program takes it, the maker is offered a copy under a name
// of their choice.
void RequestDialog::openRawMail() {
    const QString file = rawMailFile();
    if (file.isEmpty()) {
        plainMessageBox(this, QMessageBox::Information, windowTitle(), noRawMail);
        return;
    }
    if (QDesktopServices::openUrl(QUrl::fromLocalFile(file)))
        return;
    if (plainMessageBox(this, QMessageBox::Question, windowTitle(),
                        u"无法用系统的邮件程序打开原邮件。把它另存为 .eml 文件吗？"_s,
                        QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes)
        chooseRawMailCopy();
}

// Suggests a name with the request's id in the documents folder, such as “样品申请-12.eml” for id 12.
// An empty path means the maker cancelled, which is not an error and shows nothing.
void RequestDialog::chooseRawMailCopy() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString path = chooseSaveFile(
        this, u"原邮件另存为"_s, QDir(folder).filePath(u"样品申请-%1.eml"_s.arg(m_request.id)),
        u"邮件 (*.eml)"_s);
    if (path.isEmpty())
        return;
    if (const QString problem = saveRawMailAs(path); !problem.isEmpty())
        plainMessageBox(this, QMessageBox::Warning, windowTitle(), problem);
}

// Returns the problem, or an empty text when the copy is written. The ending is checked without
// regard to case: “a.EML” stays, “a.txt” becomes “a.txt.eml”.
QString RequestDialog::saveRawMailAs(QString path) {
    // Always an .eml: a name typed without it never lands on the archive or another file type.
    if (!path.endsWith(u".eml"_s, Qt::CaseInsensitive))
        path += u".eml"_s;
    const QString source = rawMailFile();
    if (source.isEmpty())
        return noRawMail;
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return u"无法读取原邮件：%1"_s.arg(in.errorString());
    // Neither file is opened in text mode, so the mail is copied byte for byte and its line breaks
    // stay as they came.
    const QByteArray raw = in.readAll();
    // QSaveFile writes to a temporary file and puts it in place only at commit(). If opening,
    // writing or committing fails, a file already at that path keeps its old content.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(raw) != raw.size() || !out.commit())
        return u"无法写入 %1：%2"_s.arg(QDir::toNativeSeparators(path), out.errorString());
    return {};
}
