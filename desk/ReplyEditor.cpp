/*
 * Lets the maker write an answer to a request from a template, then send it or copy it for use
 * elsewhere. Choosing a template may first record a shipment, because the text is filled from the
 * request's progress. Sending runs in stages that each return to the event loop: send() checks the
 * account and draft and looks up the password, sendWith() composes the mail and starts the run,
 * and sent() records the result and closes the window. setSending() locks the controls in between,
 * and m_filled remembers the template's text so that edits can be told from it.
 */
#include "desk/ReplyEditor.h"

#include "desk/DeskSettings.h"
#include "desk/MailboxPasswordDialog.h"
#include "desk/ProgressChangeDialog.h"
#include "desk/ReplyAccountDialog.h"
#include "maker/archive/RequestArchive.h"
#include "maker/archive/RequestWork.h"
#include "maker/mailbox/MailboxPassword.h"
#include "maker/reply/ReplyRecord.h"
#include "settings/Clock.h"
#include "settings/OutsideText.h"
#include "ui/MessageBoxes.h"

#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Used when the environment brings no clock. It has to be a lasting object, because
// ProgressChangeDialog keeps a reference to the clock it is given.
const SystemClock systemClock;

} // namespace

ReplyEditor::ReplyEditor(const ReceivedRequest& request, ReplyEditorEnvironment environment,
                         QWidget* parent)
    : QDialog(parent), m_request(request), m_environment(std::move(environment)),
      m_templates(DeskSettings::replyTemplates()), m_template(new QComboBox(this)),
      m_to(new QLineEdit(this)), m_subject(new QLineEdit(this)), m_text(new QPlainTextEdit(this)),
      m_status(new QLabel(this)) {
    setObjectName(u"replyEditor"_s);
    setWindowTitle(u"回复 %1"_s.arg(shownLine(request.progress.reference, 20)));
    resize(640, 560);

    // The items follow the order of m_templates, since chooseTemplate() uses the box's index to
    // look into it.
    for (const ReplyTemplate& known : m_templates)
        m_template->addItem(shownLine(known.name, 40));
    m_template->setObjectName(u"template"_s);
    m_template->setAccessibleName(u"模板"_s);
    // Only the recipient and the subject are taken from this draft; the body comes from the
    // template chosen below.
    const ReplyDraft start = replyDraftOf(request, {});
    m_to->setObjectName(u"to"_s);
    m_to->setAccessibleName(u"收件人"_s);
    m_to->setText(start.to);
    m_subject->setObjectName(u"subject"_s);
    m_subject->setAccessibleName(u"主题"_s);
    m_subject->setText(start.subject);
    m_text->setObjectName(u"text"_s);
    m_text->setAccessibleName(u"回信正文"_s);
    m_text->setTabChangesFocus(true);
    m_status->setObjectName(u"status"_s);
    m_status->setTextFormat(Qt::PlainText);
    m_status->setWordWrap(true);

    auto* form = new QFormLayout;
    form->addRow(u"模板(&M)："_s, m_template);
    form->addRow(u"收件人(&T)："_s, m_to);
    form->addRow(u"主题(&U)："_s, m_subject);
    auto* buttons = new QDialogButtonBox(this);
    m_send = buttons->addButton(u"发送(&S)"_s, QDialogButtonBox::AcceptRole);
    m_send->setObjectName(u"send"_s);
    m_copy = buttons->addButton(u"复制(&C)"_s, QDialogButtonBox::ActionRole);
    m_copy->setObjectName(u"copy"_s);
    m_copy->setToolTip(u"把收件人、主题和正文复制到剪贴板，粘贴到网页邮箱里发送"_s);
    m_account = buttons->addButton(u"回复邮箱(&Y)…"_s, QDialogButtonBox::ActionRole);
    m_account->setObjectName(u"replyAccount"_s);
    buttons->addButton(u"取消"_s, QDialogButtonBox::RejectRole)->setObjectName(u"cancel"_s);
    m_send->setDefault(false);
    m_send->setAutoDefault(false);
    // Connected to the button itself, not to the box's accepted signal: a press must not close the
    // window, which sent() does once the mail is out.
    connect(m_send, &QPushButton::clicked, this, &ReplyEditor::send);
    connect(m_copy, &QPushButton::clicked, this, &ReplyEditor::copyToClipboard);
    connect(m_account, &QPushButton::clicked, this, [this] {
        ReplyAccountDialog dialog(this);
        dialog.exec();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &ReplyEditor::reject);
    // activated comes only from the maker's own choice, so the setCurrentIndex() calls in
    // chooseTemplate() don't call it again.
    connect(m_template, &QComboBox::activated, this, &ReplyEditor::chooseTemplate);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_text, 1);
    layout->addWidget(m_status);
    layout->addWidget(buttons);
    // Comes after all widgets are set up, because a first template that asks for a shipment opens
    // its dialog right here, before the editor is shown.
    if (!m_templates.empty())
        chooseTemplate(0);
    m_text->setFocus();
}

ReplyEditor::~ReplyEditor() = default;

void ReplyEditor::chooseTemplate(int index) {
    if (index < 0 || index >= int(m_templates.size()))
        return;
    const ReplyTemplate& chosen = m_templates[std::size_t(index)];
    // Asks only if a template was filled in before and the text has changed since. On a “no” the
    // box goes back to the earlier template, as it already shows the new one.
    if (m_chosen >= 0 && m_text->toPlainText() != m_filled &&
        !m_environment.messageBoxes->question(
            u"正文已经改过。换用模板“%1”会替换它，替换吗？"_s.arg(shownLine(chosen.name, 40)))) {
        m_template->setCurrentIndex(m_chosen);
        return;
    }
    m_chosen = index;
    m_template->setCurrentIndex(index);
    // Has to run before the text is filled, so that a shipment entered now is part of the facts
    // the template draws on.
    if (chosen.asksShipment)
        askShipment();
    m_text->setPlainText(
        fillReplyTemplate(chosen.text, replyFactsOf(m_request, DeskSettings::signature())));
    // As the box holds it: it keeps line breaks its own way.
    m_filled = m_text->toPlainText();
}

// Without an archive, message boxes or a positive request id nothing is asked, and the template is
// filled from the request as it stands. The same happens when the maker cancels.
void ReplyEditor::askShipment() {
    if (!m_environment.archive || !m_environment.messageBoxes || m_request.id <= 0)
        return;
    RequestWork work(*m_environment.archive);
    // Reads the progress anew, so the dialog starts from the current version; with the one from
    // when the editor opened, an earlier change would come up as a conflict.
    if (const std::optional<RequestProgress> now = work.progress(m_request.id))
        m_request.progress = *now;
    ProgressChange asked;
    asked.state = RequestState::Shipped;
    ProgressChangeDialog dialog(work, {{m_request.id, m_request.progress.version}}, asked,
                                m_environment.user,
                                m_environment.clock ? *m_environment.clock : systemClock,
                                *m_environment.messageBoxes, this);
    // The dialog also ends as Accepted when the maker kept another desk's change, hence the second
    // look at the result.
    const bool written = dialog.asks() ? dialog.exec() == QDialog::Accepted && dialog.result().ok()
                                       : dialog.perform();
    if (written && !dialog.result().changed.empty())
        m_request.progress = dialog.result().changed.front();
}

ReplyDraft ReplyEditor::draft() const {
    return {m_to->text(), m_subject->text(), m_text->toPlainText()};
}

void ReplyEditor::copyToClipboard() {
    const ReplyDraft typed = draft();
    // simplified() brings the subject onto one line. All three values go in with one arg() call,
    // so a “%1” typed in the body is left alone.
    QGuiApplication::clipboard()->setText(u"收件人：%1\n主题：%2\n\n%3"_s.arg(
        typed.to.trimmed(), typed.subject.simplified(), typed.text));
    m_status->setText(u"已复制收件人、主题和正文。在网页邮箱里发出后，下次收取“已发送”时桌面会"
                      u"把它记入这份申请。"_s);
}

void ReplyEditor::send() {
    if (isSending())
        return;
    const ReplyAccount account = DeskSettings::replyAccount();
    if (const QString problem = replyAccountProblem(account); !problem.isEmpty()) {
        m_environment.messageBoxes->error(u"回复邮箱还没有设置好（按“回复邮箱…”填写）：\n"_s +
                                          problem);
        return;
    }
    // This composition is only a trial: a draft that can't be sent is reported before the maker is
    // asked for a password.
    const ReplyComposition composition =
        composeReply(account, m_request, draft(),
                     (m_environment.clock ? *m_environment.clock : systemClock).now());
    if (!composition.problem.isEmpty()) {
        m_environment.messageBoxes->error(composition.problem);
        return;
    }
    m_waitingForPassword = true;
    setSending(true, u"正在读取回复邮箱的密码…"_s);
    // The answer arrives later through the callback. A password found goes straight on to
    // sendWith(); otherwise the maker is asked, with the reason shown.
    storedPasswordLater(account.credentialKey(), this, [this, account](PasswordLookup lookup) {
        if (lookup.password) {
            sendWith(*std::move(lookup.password));
            return;
        }
        const QString why =
            lookup.problem.isEmpty()
                ? u"凭据管理器里没有回复邮箱的密码（在“回复邮箱…”中保存后不再询问）"_s
                : lookup.problem;
        auto* question = new MailboxPasswordDialog(account.userName, why, this, u"发送"_s);
        connect(question, &QDialog::accepted, this,
                [this, question] { sendWith(question->takePassword()); });
        // Giving up the password question unlocks the editor with the draft untouched.
        connect(question, &QDialog::rejected, this, [this] {
            m_waitingForPassword = false;
            setSending(false);
        });
        question->open();
    });
}

// Composes again from the fields, since recipient, subject and text stay editable while the
// password is awaited. The mail that goes out is therefore the one on screen now, and it can still
// fail the check.
void ReplyEditor::sendWith(QString password) {
    m_waitingForPassword = false;
    const ReplyAccount account = DeskSettings::replyAccount();
    const ReplyComposition composition =
        composeReply(account, m_request, draft(),
                     (m_environment.clock ? *m_environment.clock : systemClock).now());
    if (!composition.problem.isEmpty()) {
        wipePassword(password);
        setSending(false);
        m_environment.messageBoxes->error(composition.problem);
        return;
    }
    setSending(true, u"正在发送…"_s);
    const ComposedReply reply = composition.reply;
    // The run gets copies and touches no widgets; the result comes back through post(). The lambda
    // is mutable so that the password can be moved out of it: in a const one, std::move would only
    // copy.
    m_run.start([this, account, reply, password = std::move(password)]() mutable {
        const ReplySendResult result = sendReply(account, std::move(password), reply);
        m_run.post([this, reply, result] { sent(reply, result); });
    });
}

void ReplyEditor::sent(const ComposedReply& reply, const ReplySendResult& result) {
    setSending(false);
    // The window stays open with the draft, so the maker can try again.
    if (!result.sent) {
        m_status->setText(u"没有发出。"_s);
        m_environment.messageBoxes->error(result.problem);
        return;
    }
    // The mail is already out, so trouble with recording it or with its copy is only reported and
    // the window still closes. Staying open would invite sending it twice.
    QStringList afterwards;
    if (m_environment.archive && m_request.id > 0) {
        const QDateTime at = (m_environment.clock ? *m_environment.clock : systemClock).now();
        if (const QString problem = recordSentReply(*m_environment.archive, m_request.id, reply,
                                                    m_environment.user, at);
            !problem.isEmpty())
            afterwards << u"回复已发出，但没能记入档案：%1"_s.arg(problem);
    }
    if (!result.copyProblem.isEmpty())
        afterwards << result.copyProblem;
    Q_EMIT replied(m_request.id);
    if (!afterwards.isEmpty())
        m_environment.messageBoxes->information(afterwards.join(u'\n'));
    QDialog::accept();
}

// Recipient, subject, text and the copy button are left enabled on purpose of the stages above:
// sendWith() reads the fields again.
void ReplyEditor::setSending(bool sending, const QString& status) {
    m_send->setEnabled(!sending);
    m_account->setEnabled(!sending);
    m_template->setEnabled(!sending);
    m_status->setText(status);
}

// Cancel, Escape and the window's close button all come through here.
void ReplyEditor::reject() {
    // An answer under way ends by itself within the account's time limit; closing then would
    // leave the maker not knowing whether it went.
    if (isSending())
        return;
    // m_filled holds the text as the box returned it after filling, so an untouched template
    // closes without a question.
    if (m_text->toPlainText() != m_filled &&
        !m_environment.messageBoxes->question(
            u"回信还没有发出，关闭窗口就会丢掉改过的正文。仍然关闭吗？"_s))
        return;
    QDialog::reject();
}
