/*
 * Lets the maker open or create a folder with config.xml and mail.ini, edit it, save it, check it
 * and build setup programs from it. m_editor holds the opened folder, while the account form and
 * the lists panel hold what is typed; isModified compares the two. A check or a hand-out first
 * saves what is modified, then runs in m_check or m_handout, whose signals bring its lines and its
 * end back here. One job runs at a time, with isBusy as the gate. refreshState derives from the
 * editor and isBusy what may be clicked, so it has to follow each change of either.
 */
#include "desk/DeploymentPage.h"

#include "desk/AccountForm.h"
#include "desk/ChangesQuestion.h"
#include "desk/FileChooser.h"
#include "desk/ListsPanel.h"
#include "maker/check/AccountFieldNames.h"
#include "maker/check/CheckLineText.h"
#include "maker/deployment/DeploymentFolder.h"
#include "maker/handout/SigningPassword.h"
#include "settings/OutsideText.h"
#include "ui/Guarded.h"
#include "ui/MessageBoxes.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

QPushButton* button(const QString& text, const QString& objectName, const QString& toolTip,
                    QWidget* parent) {
    auto* made = new QPushButton(text, parent);
    made->setObjectName(objectName);
    made->setToolTip(toolTip);
    // Inside a dialog an auto-default button can be clicked by Enter pressed in another field;
    // these start saves and runs, so they only act when chosen themselves.
    made->setAutoDefault(false);
    return made;
}

// Stands beside the busy bar until the first run, and showOpened puts it back, because a verdict
// on the folder before says nothing about the one just opened.
const QString notCheckedYet =
    u"还没有检查。“检查”会读取保存的文件并登录邮件服务器（不发邮件）；“发送测试邮件”另外发一封"
    u"测试申请到收件地址。"_s;

// Skipped and Progress share the grey after the switch, as neither is a verdict. There is no
// default case, so a compiler that warns about switches can point at a mark added later.
QColor markColour(CheckLine::Mark mark) {
    switch (mark) {
    case CheckLine::Mark::Passed:
        return QColor(0x1B, 0x7F, 0x3B);
    case CheckLine::Mark::Failed:
        return QColor(0xC0, 0x1C, 0x28);
    case CheckLine::Mark::Warning:
        return QColor(0x9A, 0x5B, 0x00);
    case CheckLine::Mark::Skipped:
    case CheckLine::Mark::Progress:
        break;
    }
    return QColor(0x55, 0x55, 0x55);
}

} // namespace

// Members are initialised in the order the class declares them: m_content has to be declared
// before m_account and m_lists, which take it as their parent. environment.messageBoxes is
// dereferenced here already, so it must not be null.
DeploymentPage::DeploymentPage(const DeploymentPageEnvironment& environment, QWidget* parent)
    : DeskPage(parent), m_environment(environment), m_folderLabel(new QLabel(this)),
      m_open(button(u"打开文件夹(&O)…"_s, u"openButton"_s,
                    u"打开一个已有的发布文件夹（放着 config.xml 和 mail.ini）"_s, this)),
      m_create(button(u"用示例新建(&N)…"_s, u"createButton"_s,
                      u"选一个空文件夹，放进示例的 config.xml 和 mail.ini，再打开它"_s, this)),
      m_save(button(u"保存(&S)"_s, u"saveButton"_s,
                    u"把修改写进 config.xml 和 mail.ini（Ctrl+S）"_s, this)),
      m_checkButton(button(u"检查(&K)"_s, u"checkButton"_s,
                           u"保存后检查这个文件夹：文件、账户，并登录邮件服务器（不发邮件）"_s,
                           this)),
      m_testMail(button(u"发送测试邮件(&T)"_s, u"testMailButton"_s,
                        u"保存后检查，再发一封测试申请到收件地址"_s, this)),
      m_handoutButton(button(u"生成安装程序(&L)…"_s, u"handoutButton"_s,
                             u"保存并检查后，做出带这个文件夹设置的客户安装程序和绿色版压缩包"_s,
                             this)),
      m_notes(new QLabel(this)), m_content(new QWidget(this)),
      m_account(new AccountForm(m_content)),
      m_lists(new ListsPanel(*environment.messageBoxes, m_content)), m_busy(new QProgressBar(this)),
      m_busyText(new QLabel(this)), m_results(new QListWidget(this)) {
    setObjectName(u"deploymentPage"_s);
    m_saving.setObjectName(u"saving"_s);
    buildLayout();

    auto* saveKey = new QShortcut(QKeySequence::Save, this);
    connect(saveKey, &QShortcut::activated, this, [this] {
        // The shortcut is an object apart from the button, so it asks for the button's state
        // itself: Ctrl+S does nothing without a folder, during a run or with nothing changed.
        if (m_save->isEnabled())
            save();
    });
    // Wraps a handler so that a click runs it through runGuarded with the page's message boxes.
    // The handler is copied into the returned lambda, because the connection outlives this
    // constructor.
    const auto guarded = [this](auto handler) {
        return [this, handler] {
            runGuarded(*m_environment.messageBoxes, handler);
        };
    };
    connect(m_open, &QPushButton::clicked, this, guarded([this] { chooseFolder(); }));
    connect(m_create, &QPushButton::clicked, this, guarded([this] { chooseNewFolder(); }));
    connect(m_save, &QPushButton::clicked, this, guarded([this] { save(); }));
    connect(m_checkButton, &QPushButton::clicked, this, guarded([this] { startCheck(false); }));
    connect(m_testMail, &QPushButton::clicked, this, guarded([this] { startCheck(true); }));
    connect(m_handoutButton, &QPushButton::clicked, this, guarded([this] { chooseHandout(); }));
    // The hand-out and the check both feed addResult and share one result list. Their lines cannot
    // mix, since each start refuses while isBusy.
    connect(&m_handout, &HandoutRun::lineReported, this, &DeploymentPage::addResult);
    connect(&m_handout, &HandoutRun::progressed, this, &DeploymentPage::showHandoutProgress);
    connect(&m_handout, &HandoutRun::finished, this, &DeploymentPage::finishHandout);
    connect(m_account, &AccountForm::edited, this, &DeploymentPage::refreshState);
    connect(m_lists, &ListsPanel::edited, this, &DeploymentPage::refreshState);
    connect(&m_check, &DeploymentCheckRun::lineReported, this, &DeploymentPage::addResult);
    connect(&m_check, &DeploymentCheckRun::finished, this, &DeploymentPage::finishCheck);
    // The two numbers are ignored: save reports 0 and 0 with each step, so only the text tells how
    // far it is and the bar keeps moving without a measure.
    connect(&m_saving, &WorkerRun::progressed, m_busyText,
            [this](qint64, qint64, const QString& doing) { m_busyText->setText(doing); });
    // No folder is open yet, so this leaves only the open and create buttons enabled.
    refreshState();
}

void DeploymentPage::buildLayout() {
    m_folderLabel->setObjectName(u"folderLabel"_s);
    m_folderLabel->setTextFormat(Qt::PlainText);
    m_folderLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_folderLabel->setMinimumWidth(200);
    // Ignored makes the layout disregard the width of the text: a long path is clipped instead of
    // widening the window, but never below the 200 pixels above. refreshState repeats the text in
    // the tool tip.
    m_folderLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_notes->setObjectName(u"notes"_s);
    m_notes->setWordWrap(true);
    m_notes->setTextFormat(Qt::PlainText);
    // The notes quote config.xml and mail.ini: a long word there is cut, the page not widened.
    m_notes->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_notes->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_open->setAccessibleName(u"打开发布文件夹"_s);
    m_create->setAccessibleName(u"用示例新建发布文件夹"_s);
    m_save->setAccessibleName(u"保存"_s);
    m_checkButton->setAccessibleName(u"检查"_s);
    m_testMail->setAccessibleName(u"发送测试邮件"_s);
    m_handoutButton->setAccessibleName(u"生成安装程序"_s);

    auto* folderTitle = new QLabel(u"发布文件夹："_s, this);
    auto* bar = new QHBoxLayout;
    bar->addWidget(folderTitle);
    bar->addWidget(m_folderLabel, 1);
    for (QPushButton* each : {m_open, m_create, m_save, m_checkButton, m_testMail, m_handoutButton})
        bar->addWidget(each);

    // The account form and the lists share one parent so that refreshState can disable both in a
    // single call while a job runs.
    auto* contentLayout = new QHBoxLayout(m_content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->addWidget(m_account, 0);
    contentLayout->addWidget(m_lists, 1);
    m_account->setMinimumWidth(340);

    m_busy->setObjectName(u"checkBusy"_s);
    m_busy->setAccessibleName(u"正在检查"_s);
    m_busy->setRange(0, 0); // no measure of how far: a moving bar says the check is alive
    m_busy->setTextVisible(false);
    m_busy->setMaximumWidth(160);
    m_busy->hide();
    m_busyText->setObjectName(u"checkBusyText"_s);
    m_busyText->setWordWrap(true);
    m_busyText->setTextFormat(Qt::PlainText);
    m_busyText->setText(notCheckedYet);
    m_results->setObjectName(u"checkResults"_s);
    m_results->setAccessibleName(u"检查结果"_s);
    m_results->setWordWrap(true);
    m_results->setResizeMode(QListView::Adjust);
    m_results->setSelectionMode(QAbstractItemView::SingleSelection);
    m_results->setTextElideMode(Qt::ElideNone);
    auto* resultsBox = new QGroupBox(u"检查结果(&G)"_s, this);
    auto* busyRow = new QHBoxLayout;
    busyRow->addWidget(m_busy);
    busyRow->addWidget(m_busyText, 1);
    auto* resultsLayout = new QVBoxLayout(resultsBox);
    resultsLayout->addLayout(busyRow);
    resultsLayout->addWidget(m_results, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(m_notes);
    // The editor and the results share the spare height 5 to 2: of 700 pixels about 500 go to the
    // editor and 200 to the results, as far as their size limits allow.
    layout->addWidget(m_content, 5);
    layout->addWidget(resultsBox, 2);
}

QString DeploymentPage::tabTitle() {
    return u"发布(&D)"_s;
}

bool DeploymentPage::isModified() const {
    // The editor belongs to the save under way; what it saves counts as modified until then.
    if (m_saving.isRunning())
        return true;
    // The editor is handed what the form and the panel hold at this moment. With no folder open
    // nothing counts as modified, whatever they contain.
    return m_editor.isOpen() && m_editor.isModified(m_account->account(), m_lists->content());
}

// Read from the panel and not from the editor, so provinces typed but not saved yet are included.
QStringList DeploymentPage::provinceNames() const {
    return m_editor.isOpen() && m_editor.hasLists() ? m_lists->content().provinceNames()
                                                    : QStringList();
}

// The password flag covers the gap between accepting a signed hand-out and m_handout.start, when
// no run exists yet but another job must not begin.
bool DeploymentPage::isBusy() const {
    return m_check.isRunning() || m_handout.isRunning() || m_saving.isRunning() ||
           m_awaitingSigningPassword;
}

// A running job refuses the close with a message of its own. The test for a save has to come
// before settleChanges: isModified is true during a save, and the maker would be asked about
// changes already being written.
bool DeploymentPage::mayClose() {
    if (m_saving.isRunning()) {
        m_environment.messageBoxes->information(u"正在保存，请等它结束后再关闭。"_s);
        return false;
    }
    if (m_handout.isRunning()) {
        m_environment.messageBoxes->information(u"安装程序还在生成，请等它结束后再关闭。"_s);
        return false;
    }
    if (m_check.isRunning()) {
        m_environment.messageBoxes->information(
            u"检查还没有结束，请等它结束后再关闭（每一步最多等待邮件账户里“等待时间”那么多秒）。"_s);
        return false;
    }
    return settleChanges();
}

// Before the folder goes out of the window: save, drop or keep the changes.
bool DeploymentPage::settleChanges() {
    if (!isModified())
        return true;
    switch (m_environment.changesQuestion->ask(
        u"%1 里有没有保存的修改。要保存吗？"_s.arg(QDir::toNativeSeparators(m_editor.folder())))) {
    case ChangesQuestion::Answer::Save:
        // A save that fails or is cancelled counts as a refusal, so the caller stops and the
        // folder stays open with its changes.
        return save();
    case ChangesQuestion::Answer::Discard:
        // Nothing is undone here: the typed changes stay in the form and the panel until
        // showOpened fills them from another folder.
        return true;
    case ChangesQuestion::Answer::Cancel:
        break;
    }
    return false;
}

void DeploymentPage::chooseFolder() {
    // The :: is needed: inside the class the plain name finds this member, which takes no
    // arguments. An empty answer means no folder was chosen.
    const QString folder = ::chooseFolder(this, u"打开发布文件夹"_s, m_editor.folder());
    if (!folder.isEmpty())
        openFolder(folder);
}

void DeploymentPage::chooseNewFolder() {
    const QString folder =
        ::chooseFolder(this, u"选择一个空文件夹（可以在这里新建）"_s, m_editor.folder());
    if (!folder.isEmpty())
        createFolder(folder);
}

// Unsaved changes are settled before anything else, since opening replaces what the form holds.
// The folder is tested before m_editor.open, so a path that is no folder leaves the one in force
// open.
bool DeploymentPage::openFolder(const QString& folder) {
    if (isBusy() || !settleChanges())
        return false;
    if (!QFileInfo(folder).isDir()) {
        m_environment.messageBoxes->error(
            u"找不到文件夹 %1。"_s.arg(QDir::toNativeSeparators(folder)));
        return false;
    }
    m_editor.open(folder);
    showOpened();
    return true;
}

bool DeploymentPage::createFolder(const QString& folder) {
    if (isBusy() || !settleChanges())
        return false;
    // When the examples cannot be put in place, the page reports why and keeps the folder it had,
    // because m_editor.open comes only after success.
    try {
        createDeploymentFromExamples(folder, m_environment.examplesDir);
    } catch (const std::exception& error) {
        m_environment.messageBoxes->error(QString::fromUtf8(error.what()));
        return false;
    }
    m_editor.open(folder);
    showOpened();
    // Has to follow showOpened, which sets notes of its own; these replace them.
    setNotes({u"已放入示例的 config.xml 和 mail.ini：把账户和列表改成自己的，保存，再检查。"_s});
    return true;
}

// Brings form, panel, notes and results in line with the folder m_editor has just opened; both
// ways of opening end here. A folder whose lists cannot be read is still usable: only the panel is
// disabled, the account stays editable.
void DeploymentPage::showOpened() {
    m_account->setFolder(m_editor.folder());
    m_account->setAccount(m_editor.account());
    m_lists->setContent(m_editor.lists());
    m_lists->setEnabled(m_editor.hasLists());
    m_results->clear();
    m_busyText->setText(notCheckedYet);

    QStringList notes;
    if (!m_editor.hasLists())
        notes << u"无法编辑下拉列表：%1"_s.arg(m_editor.listsProblem());
    else if (m_editor.listsNeedCleaning())
        notes << u"config.xml 里有空的、重复的或首尾带空格的选项，列表里已去掉；保存后写进文件。"_s;
    if (!m_editor.accountProblem().isEmpty())
        notes << m_editor.accountProblem() + u"\n在左边改好后保存即可。"_s;
    setNotes(notes);
    // Comes last, once form and panel hold the new content; any earlier, isModified would compare
    // the new folder with what the old one left in them.
    refreshState();
}

void DeploymentPage::setNotes(const QStringList& notes) {
    m_notes->setText(shownLines(notes.join(u'\n')));
    // A hidden label gives up its row in the layout, so the editor gets the space when there is
    // nothing to say.
    m_notes->setVisible(!notes.isEmpty());
}

// Looks synchronous to its callers but works in a thread: it starts the worker, runs a local event
// loop until the worker ends, then shows the outcome. Callers may rely on the files being written
// once it returns true.
bool DeploymentPage::save() {
    // The local event loop below lets other events in, so a second call can arrive while the first
    // still waits; it is turned away here.
    if (!m_editor.isOpen() || m_saving.isRunning())
        return false;
    QFile example(QDir(m_environment.examplesDir).filePath(u"mail.ini"_s));
    // An example that cannot be read does not stop the save: the editor then gets an empty
    // template.
    const QByteArray templateIni = example.open(QIODevice::ReadOnly) ? example.readAll() : "";
    // Another program changed a list of config.xml that the maker changed too. Asked on the
    // window's thread, which waits for the save below and so answers at once.
    const auto askConflict = [this](const QStringList& lists) {
        // The three answers of the general question take on another meaning here: Save keeps the
        // maker's lists, Discard keeps the file's, and Cancel, which leaves the switch, stops the
        // whole save.
        switch (m_environment.changesQuestion->ask(
            u"config.xml 在打开后被别的程序改过，其中这些列表你也改了：%1。\n\n"
            u"保存：这些列表按你的修改保存；\n"
            u"不保存：这些列表保留文件里的内容，放弃你对它们的修改；\n"
            u"取消：什么也不保存。\n\n"
            u"文件里别的改动都会保留。"_s.arg(lists.join(u"、"_s)))) {
        case ChangesQuestion::Answer::Save:
            return DeploymentEditor::ConflictChoice::KeepMine;
        case ChangesQuestion::Answer::Discard:
            return DeploymentEditor::ConflictChoice::KeepFile;
        case ChangesQuestion::Answer::Cancel:
            break;
        }
        return DeploymentEditor::ConflictChoice::Cancel;
    };
    // The check of thousands of entries and the writing run in a thread of their own; the window
    // waits for them here, answering meanwhile, with everything that could change the editor
    // disabled (refreshState) until they end.
    struct Outcome {
        QStringList notes;
        QString problem;
        bool cancelled = false;
    };
    // The worker writes into this local by reference. The event loop below keeps the frame alive
    // until the worker has finished, and nothing here reads it before then.
    Outcome outcome;
    // The account and the lists are copied out of the widgets here, on the window's thread,
    // because widgets must not be touched from the worker.
    m_saving.start([this, &outcome, &askConflict, templateIni, account = m_account->account(),
                    lists = m_lists->content()] {
        const auto askOnWindowThread = [this, &askConflict](const QStringList& both) {
            auto choice = DeploymentEditor::ConflictChoice::Cancel;
            // Blocks the worker until the window's thread has run the question, which it does
            // inside waiting.exec() below. Called from the window's own thread, this connection
            // type would deadlock. The choice starts as Cancel, so a question that could not be
            // delivered overwrites nothing.
            QMetaObject::invokeMethod(
                this, [&] { choice = askConflict(both); }, Qt::BlockingQueuedConnection);
            return choice;
        };
        try {
            outcome.notes = m_editor.save(
                account, lists, templateIni, askOnWindowThread,
                [this](const QString& doing) { m_saving.progress(0, 0, doing + u"…"_s); });
        } catch (const SaveCancelled&) {
            // Caught ahead of std::exception, so that the maker's own cancelling is not reported
            // as an error.
            outcome.cancelled = true;
        } catch (const std::exception& error) {
            outcome.problem = QString::fromUtf8(error.what());
        } catch (...) {
            // Something thrown that is no std::exception carries no text to show, so a fixed
            // sentence takes its place.
            outcome.problem = u"保存时出现了意外的错误，文件可能没有写完整。"_s;
        }
    });
    // Both the line below and the worker's progress overwrite this text. It is put back after the
    // save, so a check's verdict does not vanish.
    const QString before = m_busyText->text();
    // The control the maker was in gets the focus back: disabling the page took it away.
    const QPointer<QWidget> focused = window()->focusWidget();
    m_busyText->setText(u"正在保存…"_s);
    // Has to come after start, so that isBusy counts the save, and before the event loop, so that
    // no click gets through to an enabled button.
    refreshState();
    QEventLoop waiting;
    // Nothing else quits the loop, so finished has to reach this connection through the window's
    // thread.
    connect(&m_saving, &WorkerRun::finished, &waiting, &QEventLoop::quit);
    waiting.exec();
    m_busyText->setText(before);
    refreshState();
    // The pointer is null if the widget was deleted while the loop ran. A control may also stay
    // disabled, such as the save button once nothing is modified.
    if (focused && focused->isEnabled())
        focused->setFocus();
    // No message: the maker has just chosen this. False still tells a waiting check, hand-out or
    // close not to go on.
    if (outcome.cancelled)
        return false;
    if (!outcome.problem.isEmpty()) {
        m_environment.messageBoxes->error(outcome.problem);
        refreshState();
        return false;
    }
    // What another program changed meanwhile is in the file now, and in the lists shown.
    if (m_editor.hasLists() && m_lists->content() != m_editor.lists())
        m_lists->setContent(m_editor.lists());
    // What was wrong with an account left as it was still is.
    if (!m_editor.accountProblem().isEmpty())
        outcome.notes << m_editor.accountProblem();
    setNotes(outcome.notes);
    refreshState();
    return true;
}

void DeploymentPage::startCheck(bool sendTest) {
    if (!m_editor.isOpen() || isBusy())
        return;
    // The check reads the files and not the form, so changes are written first; if that fails, no
    // check runs on outdated files.
    if (isModified() && !save())
        return;
    m_results->clear();
    // addResult counts the failed lines from here on and finishCheck puts the sum into the
    // summary, so a count left from the run before would be added to it.
    m_failedSteps = 0;
    DeploymentCheckOptions options;
    options.folder = m_editor.folder();
    options.sendTest = sendTest;
    // The same warning as the command for an address the request window would cut.
    options.linesCuttingMailbox = m_environment.linesCuttingMailbox;
    // The lines speak of the account form's fields, which the maker fills in here.
    options.keyNames = accountFieldName;
    m_check.start(options);
    m_busyText->setText(sendTest ? u"正在检查并发送测试邮件…"_s : u"正在检查…"_s);
    refreshState();
}

void DeploymentPage::chooseHandout() {
    if (!m_editor.isOpen() || isBusy())
        return;
    // Asked before the dialog opens, so that nobody fills it in for a kit that cannot be used.
    if (const QString problem = handoutKitProblem(handoutKitIn(m_environment.kitFolder));
        !problem.isEmpty()) {
        m_environment.messageBoxes->error(problem);
        return;
    }
    HandoutDialog dialog(m_lastHandout, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The state is tested again in there: the dialog ran an event loop of its own, and the method
    // can also be called from outside the page.
    startHandout(dialog.choice());
}

void DeploymentPage::startHandout(const HandoutChoice& choice) {
    if (!m_editor.isOpen() || isBusy())
        return;
    if (isModified() && !save())
        return;
    // Without a certificate there is nothing to unlock, so the run starts at once and unsigned.
    if (choice.pkcs12.isEmpty())
        return runHandout(choice, std::nullopt);
    // The store may be locked and ask its user: the page waits busy, the window answering.
    m_awaitingSigningPassword = true;
    const QString before = m_busyText->text();
    m_busyText->setText(u"正在读取证书密码…"_s);
    refreshState();
    // The answer comes after this method has returned, when the dialog that owned the choice may
    // be gone; hence the lambda holds copies.
    signingPasswordLater(choice.pkcs12, choice.password, choice.rememberPassword, this,
                         [this, choice, before](SigningPasswordAnswer answer) {
                             // Lowered on either outcome, or the page would stay busy for good.
                             // The refresh follows below or in runHandout.
                             m_awaitingSigningPassword = false;
                             if (!answer.problem.isEmpty())
                                 m_environment.messageBoxes->error(answer.problem);
                             // Only a missing password ends the hand-out. A problem that comes
                             // with a password is shown, and the run goes on.
                             if (!answer.password) {
                                 m_busyText->setText(before);
                                 refreshState();
                                 return;
                             }
                             runHandout(choice,
                                        SigningIdentity{choice.pkcs12, std::move(*answer.password),
                                                        choice.timestampUrl});
                         });
}

void DeploymentPage::runHandout(const HandoutChoice& choice,
                                const std::optional<SigningIdentity>& signing) {
    HandoutOptions options;
    // The check inside a hand-out gets the same folder, measuring function and field names as
    // startCheck, so its lines read the same.
    options.check.folder = m_editor.folder();
    options.check.linesCuttingMailbox = m_environment.linesCuttingMailbox;
    options.check.keyNames = accountFieldName;
    options.kit = handoutKitIn(m_environment.kitFolder);
    options.outputFolder = choice.outputFolder;
    options.signing = signing;
    m_lastHandout = choice;
    m_lastHandout.password.clear();
    m_results->clear();
    m_failedSteps = 0;
    m_handout.start(options);
    // The hand-out knows its percentage, so the moving bar becomes a measured one. finishHandout
    // has to take back range, text and accessible name, because checks and saves use the same bar.
    m_busy->setRange(0, 100);
    m_busy->setValue(0);
    m_busy->setTextVisible(true);
    m_busy->setAccessibleName(u"正在生成安装程序"_s);
    m_busyText->setText(u"正在检查发布文件夹…"_s);
    refreshState();
}

void DeploymentPage::showHandoutProgress(int percent, const QString& what) {
    // QProgressBar ignores a value outside its range, here 0 to 100.
    m_busy->setValue(percent);
    m_busyText->setText(shownLine(what) + u"…"_s);
}

void DeploymentPage::finishHandout(const HandoutResult& result) {
    m_busy->setRange(0, 0);
    m_busy->setTextVisible(false);
    m_busy->setAccessibleName(u"正在检查"_s);
    // These lines go below those of the check instead of replacing them. A finished hand-out gives
    // a heading and two paths, so with two notes there are five; a failed one gives its problem
    // and then the notes.
    QStringList lines;
    if (result.done) {
        lines << u"第 %1 次发布（%2）已生成："_s.arg(result.revision).arg(result.version)
              << QDir::toNativeSeparators(result.setupProgram)
              << QDir::toNativeSeparators(result.portableZip);
    } else {
        lines << result.problem;
    }
    lines << result.notes;
    for (const QString& line : lines)
        new QListWidgetItem(shownLines(line), m_results);
    m_results->scrollToBottom();
    m_busyText->setText(result.done ? u"安装程序已生成。"_s : u"没有生成安装程序。"_s);
    // Done before the message box, so that the page behind it no longer looks busy.
    refreshState();
    if (result.done)
        m_environment.messageBoxes->information(lines.join(u'\n'));
    else
        m_environment.messageBoxes->error(lines.join(u'\n'));
    Q_EMIT handoutFinished(result);
}

void DeploymentPage::addResult(const CheckLine& line) {
    // Only Failed counts: a run with one Failed, two Passed and one Warning gives 1.
    if (line.mark == CheckLine::Mark::Failed)
        ++m_failedSteps;
    // A check line quotes the files and the server's replies.
    auto* item = new QListWidgetItem(shownLines(checkLineText(line)), m_results);
    item->setForeground(markColour(line.mark));
    m_results->scrollToItem(item);
}

void DeploymentPage::finishCheck(bool passed) {
    auto* summary = new QListWidgetItem(checkSummaryText(passed, m_failedSteps), m_results);
    // font() returns a copy, so the bold one has to be set back on the item.
    QFont bold = summary->font();
    bold.setBold(true);
    summary->setFont(bold);
    m_results->scrollToItem(summary);
    m_busyText->setText(passed ? u"检查完毕：全部通过。"_s : u"检查完毕：有未通过的项。"_s);
    refreshState();
    Q_EMIT checkFinished(passed);
}

// Can be called at any time and as often as needed, since it derives everything anew. The three
// values are read once, so that all controls follow the same state.
void DeploymentPage::refreshState() {
    const bool open = m_editor.isOpen();
    const bool busy = isBusy();
    const bool modified = isModified();
    // A folder's name may hold any character: shown on one line, its controls visible.
    m_folderLabel->setText(open ? shownLine(QDir::toNativeSeparators(m_editor.folder()), 500)
                                : u"（还没有打开：请打开一个发布文件夹，或用示例新建一个）"_s);
    m_folderLabel->setToolTip(toolTipText(m_folderLabel->text()));
    m_folderLabel->setAccessibleName(u"发布文件夹：%1"_s.arg(m_folderLabel->text()));
    m_open->setEnabled(!busy);
    m_create->setEnabled(!busy);
    // Only saving needs a change. Checking and handing out stay enabled without one, and save by
    // themselves when there is one.
    m_save->setEnabled(open && !busy && modified);
    m_checkButton->setEnabled(open && !busy);
    m_testMail->setEnabled(open && !busy);
    m_handoutButton->setEnabled(open && !busy);
    // Nothing changes under a running check: it reads the files as saved.
    m_content->setEnabled(open && !busy);
    m_busy->setVisible(busy);

    setWindowTitle(open ? QDir::toNativeSeparators(m_editor.folder()) : QString());
    setWindowModified(modified);
    // Sent on each refresh, whether or not the title or the mark differs from before.
    Q_EMIT captionChanged();
}
