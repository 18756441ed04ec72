// The 发布 page driven as the maker drives it, offscreen: edits saved into the files the program
// reads, the check and the test mail off the window's thread, and changes asked about at close.

#include "MailSink.h"
#include "desk/ChangesQuestion.h"
#include "desk/DeploymentPage.h"
#include "desk/DeskWindow.h"
#include "desk/HandoutDialog.h"
#include "desk/LazyPage.h"
#include "desk/PasteColumnDialog.h"
#include "desk/PickListEditor.h"
#include "desk/RequestsPage.h"
#include "desk/StatisticsPage.h"
#include "form/MailboxLines.h"
#include "mail/MailSettingsFile.h"
#include "mail/UnEncryptString.h"
#include "maker/run/WorkerRun.h"
#include "settings/PickLists.h"
#include "settings/SettingsDocument.h"
#include "settings/XmlText.h"
#include "support/FileBytes.h"
#include "support/HandoutKit.h"
#include "support/RecordingMessageBoxes.h"
#include "support/UnnamedControls.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

class RecordingChangesQuestion final : public ChangesQuestion {
public:
    Answer ask(const QString& text) override {
        questions << text;
        return answer;
    }
    Answer answer = Answer::Cancel;
    QStringList questions;
};

// Typed as a keyboard's input method hands it over: Chinese too.
void typeText(QWidget* widget, const QString& text) {
    QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, text, Qt::NoModifier);
}

// A click on the row, as the maker picks an entry.
void pick(PickListEditor* editor, int row) {
    QListView* view = editor->view();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                      view->visualRect(editor->model().index(row)).center());
}

QString sourceFile(const QString& relative) {
    return QStringLiteral(TEST_SOURCE_DIR "/../") + relative;
}

// The desk with its 发布 page, answering questions and message boxes for the test.
struct Desk {
    // The page in its tab as the program has it, built on first use: here before it is shown.
    explicit Desk(const QString& kitFolder = {})
        : tab(new LazyPage(
              DeploymentPage::tabTitle(),
              [this, kitFolder](QWidget* parent) {
                  return new DeploymentPage(
                      {&boxes, &question, u":/examples"_s, kitFolder, linesCuttingMailbox}, parent);
              },
              &window)),
          page(static_cast<DeploymentPage*>(tab->page())) {
        window.insertPage(-1, tab);
        window.resize(1366, 768);
        window.show();
    }

    template <typename T> T* child(const QString& name) const { return window.findChild<T*>(name); }
    QLineEdit* field(const QString& name) const { return child<QLineEdit>(name); }
    void click(const QString& buttonName) const {
        QAbstractButton* button = child<QAbstractButton>(buttonName);
        QVERIFY2(button && button->isEnabled(), qPrintable(buttonName));
        QTest::mouseClick(button, Qt::LeftButton);
    }
    void retype(const QString& fieldName, const QString& text) const {
        QLineEdit* edit = field(fieldName);
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        typeText(edit, text);
    }
    QStringList results() const {
        QStringList lines;
        const QListWidget* list = child<QListWidget>(u"checkResults"_s);
        for (int i = 0; i < list->count(); ++i)
            lines << list->item(i)->text();
        return lines;
    }
    PickListEditor* list(const QString& elementName) const {
        return child<PickListEditor>(elementName);
    }

    RecordingMessageBoxes boxes;
    RecordingChangesQuestion question;
    DeskWindow window;
    LazyPage* tab;
    DeploymentPage* page;
};

// An account for a sink on loopback without TLS, typed in as the maker types it.
void typeAccount(const Desk& desk, quint16 sinkPort, const QString& user, const QString& password) {
    desk.retype(u"hostEdit"_s, u"127.0.0.1"_s);
    QSpinBox* port = desk.child<QSpinBox>(u"portSpin"_s);
    port->selectAll();
    QTest::keyClicks(port, QString::number(sinkPort));
    QComboBox* tls = desk.child<QComboBox>(u"tlsCombo"_s);
    tls->setCurrentIndex(tls->findData(u"none"_s));
    desk.retype(u"userNameEdit"_s, user);
    desk.retype(u"passwordEdit"_s, password);
    desk.retype(u"senderEdit"_s, u"out@example.net"_s);
    desk.retype(u"recipientEdit"_s, u"in@example.net"_s);
}

QString lineStartingWith(const QStringList& lines, const QString& start) {
    for (const QString& line : lines) {
        if (line.startsWith(start))
            return line;
    }
    return {};
}

} // namespace

class TestDeploymentPage : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void checkRunsOffTheWindowThreadAndShowsAMissingHost();
    void accountTypedInIsSavedCheckedAndTriedWithATestMail();
    void listsEditedOnThePageAreSavedInGb2312();
    void pastingManyCitiesAtOnce();
    void listChangedMeanwhileIsAskedAbout();
    void thousandsOfModelsSavedOffTheWindowThread();
    void unsavedChangesAtClose_data();
    void unsavedChangesAtClose();
    void everyControlIsNamedAndTheDeskFits();
    void recipientTheWindowWouldCutIsWarned();
    void handoutRunsOffTheWindowThreadWithProgress();
    void handoutStopsAtACheckFailure();
    void desksBoxesCarryItsOwnTitle();
    void handoutDialogsLettersLeadToTheFields();

private:
    // A folder with the shipped config.xml (or `configFixture`) and the example mail.ini without
    // the lines of removedIniKeys.
    QString deployment(const QString& name, const QString& configFixture = {},
                       const QByteArrayList& removedIniKeys = {});

    QTemporaryDir m_dir;
};

void TestDeploymentPage::initTestCase() {
    QVERIFY(m_dir.isValid());
    // The requests page keeps its columns per user: in the test's own settings, not the user's.
    QStandardPaths::setTestModeEnabled(true);
}

QString TestDeploymentPage::deployment(const QString& name, const QString& configFixture,
                                       const QByteArrayList& removedIniKeys) {
    const QString folder = m_dir.filePath(name);
    QDir().mkpath(folder);
    const QString config = configFixture.isEmpty()
                               ? sourceFile(u"resources/config.xml"_s)
                               : QStringLiteral(TEST_FIXTURES_DIR "/") + configFixture;
    QFile::copy(config, folder + u"/config.xml"_s);
    QByteArrayList lines = fileBytes(sourceFile(u"packaging/mail.ini"_s)).split('\n');
    lines.removeIf(
        [&](const QByteArray& line) { return removedIniKeys.contains(line.split('=').first()); });
    writeBytes(folder + u"/mail.ini"_s, lines.join('\n'));
    return folder;
}

void TestDeploymentPage::checkRunsOffTheWindowThreadAndShowsAMissingHost() {
    Desk desk;
    QVERIFY(desk.page->openFolder(deployment(u"no-host"_s, {}, {"host"})));
    QVERIFY(desk.child<QLabel>(u"notes"_s)->text().contains(u"缺少发送服务器"_s));
    QCOMPARE(desk.field(u"hostEdit"_s)->text(), QString());

    desk.click(u"checkButton"_s);
    // The click has returned while the check goes on: the window shows it is busy and takes no
    // edits, and it does not close under the check.
    QVERIFY(desk.page->isBusy());
    QVERIFY(desk.child<QProgressBar>(u"checkBusy"_s)->isVisible());
    QVERIFY(!desk.field(u"hostEdit"_s)->isEnabled());
    QVERIFY(!desk.child<QPushButton>(u"saveButton"_s)->isEnabled());
    QVERIFY(!desk.window.close());
    QCOMPARE(desk.boxes.informations.size(), 1);

    QTRY_VERIFY(!desk.page->isBusy());
    const QStringList lines = desk.results();
    const QString failed = lineStartingWith(lines, u"✗ mail.ini："_s);
    QVERIFY2(failed.contains(u"缺少发送服务器"_s), qPrintable(lines.join(u'\n')));
    QVERIFY(failed.contains(u" → "_s)); // with what to do
    QVERIFY(!lineStartingWith(lines, u"✓ config.xml"_s).isEmpty());
    QVERIFY(!lineStartingWith(lines, u"⚠ 账户"_s).isEmpty());
    QVERIFY(lines.last().contains(u"项未通过"_s));
    QVERIFY(!desk.child<QProgressBar>(u"checkBusy"_s)->isVisible());
    QVERIFY(desk.field(u"hostEdit"_s)->isEnabled());
}

void TestDeploymentPage::accountTypedInIsSavedCheckedAndTriedWithATestMail() {
    const QString user = u"maker-8ZK"_s;
    const QString password = u"code;8\"zk,"_s;
    MailSink sink;
    QVERIFY2(sink.start(m_dir.filePath(u"outbox"_s), {user + u':' + password, {}, {}}),
             qPrintable(sink.errorText()));

    Desk desk;
    const QString folder = m_dir.filePath(u"made/from examples"_s);
    QVERIFY(desk.page->createFolder(folder));
    typeAccount(desk, sink.port(), user, password);
    QVERIFY(desk.page->isModified());
    QVERIFY(desk.window.isWindowModified());
    // The window says the folder's name and its unsaved changes, through the page's tab.
    QVERIFY(desk.window.windowTitle().startsWith(QDir::toNativeSeparators(folder) + u"[*]"_s));

    // The test mail saves first, then checks and sends, all while the window lives.
    desk.click(u"testMailButton"_s);
    QVERIFY(desk.page->isBusy());
    QVERIFY(!desk.page->isModified());
    QTRY_VERIFY_WITH_TIMEOUT(!desk.page->isBusy(), 30000);
    const QStringList lines = desk.results();
    QVERIFY2(!lineStartingWith(lines, u"✓ 登录"_s).isEmpty(), qPrintable(lines.join(u'\n')));
    QVERIFY2(!lineStartingWith(lines, u"✓ 测试邮件"_s).isEmpty(), qPrintable(lines.join(u'\n')));
    QCOMPARE(sink.receivedFiles().size(), 1);
    QCOMPARE(desk.boxes.count(), 0);

    // What the program reads from the saved mail.ini.
    const MailSettingsLoad load = loadMailSettings(folder);
    QCOMPARE(load.problem, QString());
    QCOMPARE(load.settings.port, int(sink.port()));
    QCOMPARE(load.settings.tls, MailSettings::Tls::None);
    QCOMPARE(UnEncryptString(load.settings.userName, load.settings.key), user);
    QCOMPARE(UnEncryptString(load.settings.password, load.settings.key), password);
    QCOMPARE(UnEncryptString(load.settings.senderAddress, load.settings.key), u"out@example.net"_s);
    QVERIFY(!fileBytes(folder + u"/mail.ini"_s).contains(password.toUtf8()));
    QVERIFY(fileBytes(folder + u"/mail.ini"_s).startsWith("; Where requests go."));
}

void TestDeploymentPage::listsEditedOnThePageAreSavedInGb2312() {
    Desk desk;
    const QString folder = deployment(u"gb2312"_s, u"settings/encodings/gb2312.xml"_s);
    const QByteArray iniBefore = fileBytes(folder + u"/mail.ini"_s);
    QVERIFY(desk.page->openFolder(folder));

    PickListEditor* models = desk.list(u"CBB_MODEL"_s);
    typeText(models->entryEdit(), u"  丙型 "_s);
    QTest::keyClick(models->entryEdit(), Qt::Key_Return);
    typeText(models->entryEdit(), u"甲|丁"_s); // refused, with the reason
    QTest::keyClick(models->entryEdit(), Qt::Key_Return);
    QCOMPARE(desk.boxes.errors.size(), 1);
    QVERIFY(desk.boxes.errors.first().contains(u"“|”"_s));
    QCOMPARE(models->entryEdit()->text(), u"甲|丁"_s); // kept for the maker to correct

    // 乙型 to the top with the keyboard.
    pick(models, 1);
    QTest::keyClick(models->view(), Qt::Key_Up, Qt::ControlModifier);
    // 河北省 removed, cities and all.
    PickListEditor* provinces = desk.list(u"CBB_REGION"_s);
    pick(provinces, 1);
    QTest::keyClick(provinces->view(), Qt::Key_Delete);

    desk.click(u"saveButton"_s);
    QCOMPARE(desk.boxes.errors.size(), 1);
    QVERIFY(!desk.page->isModified());
    const QString path = folder + u"/config.xml"_s;
    const QByteArray bytes = fileBytes(path);
    QVERIFY(bytes.startsWith("<?xml version=\"1.0\" encoding=\"GB2312\"?>"));
    // The comment kept, in GB2312 bytes as the rest, not in UTF-8.
    QVERIFY(!bytes.contains(u"样品申请"_s.toUtf8()));
    QVERIFY(decodeXml(bytes).text.contains(u"<!-- 样品申请的下拉列表 -->"_s));
    QCOMPARE(fileBytes(folder + u"/mail.ini"_s), iniBefore);

    SettingsDocument program;
    program.load(path);
    const pugi::xml_node comboboxs = requirePickLists(program.document());
    QCOMPARE(pickListEntries(findChildElement(comboboxs, pickList::model)),
             (QStringList{u"乙型"_s, u"甲型"_s, u"丙型"_s}));
    const pugi::xml_node region = findChildElement(comboboxs, pickList::province);
    QCOMPARE(pickListEntries(region), QStringList{u"北京市"_s});
    QVERIFY(citiesByProvince(region).value(u"河北省"_s).isEmpty());
}

// Another program changed the list the maker is editing: the maker is asked, and the page shows
// what was saved.
void TestDeploymentPage::listChangedMeanwhileIsAskedAbout() {
    Desk desk;
    const QString folder = deployment(u"meanwhile"_s, u"settings/encodings/gb2312.xml"_s);
    const QString path = folder + u"/config.xml"_s;
    QVERIFY(desk.page->openFolder(folder));
    PickListEditor* models = desk.list(u"CBB_MODEL"_s);
    typeText(models->entryEdit(), u"丙型"_s);
    QTest::keyClick(models->entryEdit(), Qt::Key_Return);
    {
        SettingsDocument other;
        other.load(path);
        requireChildElement(requirePickLists(other.document()), "CBB_MODEL")
            .attribute("items")
            .set_value("甲型|乙型|丁型");
        other.save();
    }
    const QByteArray changed = fileBytes(path);

    // 取消: nothing saved, nothing lost, no error.
    desk.question.answer = ChangesQuestion::Answer::Cancel;
    desk.click(u"saveButton"_s);
    QCOMPARE(desk.question.questions.size(), 1);
    QVERIFY2(desk.question.questions.first().contains(u"申请型号"_s),
             qPrintable(desk.question.questions.first()));
    QCOMPARE(fileBytes(path), changed);
    QVERIFY(desk.page->isModified());
    QCOMPARE(desk.boxes.count(), 0);

    // 不保存: the file's list stays, and the page shows it.
    desk.question.answer = ChangesQuestion::Answer::Discard;
    desk.click(u"saveButton"_s);
    QCOMPARE(desk.question.questions.size(), 2);
    QCOMPARE(fileBytes(path), changed);
    QCOMPARE(models->model().entries(), (QStringList{u"甲型"_s, u"乙型"_s, u"丁型"_s}));
    QVERIFY(!desk.page->isModified());
    QVERIFY(desk.child<QLabel>(u"notes"_s)->text().contains(u"别的程序"_s));
    QCOMPARE(desk.boxes.count(), 0);
}

void TestDeploymentPage::pastingManyCitiesAtOnce() {
    Desk desk;
    QVERIFY(desk.page->openFolder(deployment(u"paste"_s, u"settings/encodings/gb2312.xml"_s)));
    PickListEditor* provinces = desk.list(u"CBB_REGION"_s);
    PickListEditor* cities = desk.list(u"cities"_s);
    pick(provinces, 1); // 河北省
    QCOMPARE(cities->model().entries(), (QStringList{u"石家庄市"_s, u"唐山市"_s}));

    QGuiApplication::clipboard()->setText(u"保定市\r\n唐山市\r\n 邯郸市 \r\n\r\n"_s);
    QTest::mouseClick(cities->findChild<QAbstractButton*>(u"pasteButton"_s), Qt::LeftButton);
    QCOMPARE(cities->model().entries(),
             (QStringList{u"石家庄市"_s, u"唐山市"_s, u"保定市"_s, u"邯郸市"_s}));
    QVERIFY(cities->findChild<QLabel*>(u"notice"_s)->text().contains(u"跳过了 1 个重复的项"_s));

    // The cities stay with their province when another is shown and this one comes back.
    pick(provinces, 0);
    QCOMPARE(cities->model().entries(), QStringList());
    pick(provinces, 1);
    QCOMPARE(cities->model().rowCount(), 4);
    QVERIFY(desk.page->isModified());

    // Two columns copied from a spreadsheet: the maker is asked which one, and only it goes in.
    QGuiApplication::clipboard()->setText(u"廊坊市\t0316\r\n沧州市\t0317\r\n"_s);
    QString asked;
    QTimer::singleShot(0, cities, [&] {
        auto* question = qobject_cast<PasteColumnDialog*>(QApplication::activeModalWidget());
        QVERIFY(question);
        auto* columns = question->findChild<QListWidget*>(u"pastedColumns"_s);
        QCOMPARE(columns->count(), 2);
        asked = columns->item(0)->text();
        columns->setCurrentRow(0);
        question->accept();
    });
    QTest::mouseClick(cities->findChild<QAbstractButton*>(u"pasteButton"_s), Qt::LeftButton);
    QVERIFY2(asked.contains(u"廊坊市、沧州市"_s), qPrintable(asked));
    QCOMPARE(cities->model().entries(), (QStringList{u"石家庄市"_s, u"唐山市"_s, u"保定市"_s,
                                                     u"邯郸市"_s, u"廊坊市"_s, u"沧州市"_s}));
}

void TestDeploymentPage::thousandsOfModelsSavedOffTheWindowThread() {
    Desk desk;
    const QString folder = deployment(u"many"_s, u"settings/encodings/gb2312.xml"_s);
    QVERIFY(desk.page->openFolder(folder));
    QStringList models;
    for (int n = 0; n < 30000; ++n)
        models << u"型号 %1"_s.arg(n);
    PickListEditor* list = desk.list(u"CBB_MODEL"_s);
    const QStringList before = list->model().entries();
    list->pasteText(models.join(u'\n'));
    QCOMPARE(list->model().rowCount(), before.size() + models.size());

    // The steps of the save reach the window while it waits: its thread runs its events, the
    // page is busy and nothing on it can change the lists.
    QLabel* busyText = desk.child<QLabel>(u"checkBusyText"_s);
    const QString idle = busyText->text();
    QStringList steps;
    bool saved = false;
    connect(desk.page->findChild<WorkerRun*>(u"saving"_s), &WorkerRun::progressed, this,
            [&](qint64, qint64, const QString& doing) {
                if (saved)
                    return;
                steps << doing;
                QVERIFY(desk.page->isBusy());
                QVERIFY(!desk.child<QPushButton>(u"saveButton"_s)->isEnabled());
                QVERIFY(!list->isEnabled());
                QCOMPARE(busyText->text(), doing);
            });
    list->entryEdit()->setFocus();
    QVERIFY(desk.page->save());
    saved = true;
    QCOMPARE(desk.window.focusWidget(), list->entryEdit());
    QCOMPARE(steps, (QStringList{u"正在检查要保存的内容…"_s, u"正在写入 config.xml…"_s}));
    QVERIFY(!desk.page->isBusy());
    QVERIFY(!desk.page->isModified());
    QCOMPARE(busyText->text(), idle);
    SettingsDocument program;
    program.load(folder + u"/config.xml"_s);
    QCOMPARE(
        pickListEntries(findChildElement(requirePickLists(program.document()), pickList::model)),
        before + models);
}

void TestDeploymentPage::unsavedChangesAtClose_data() {
    QTest::addColumn<QString>("host"); // typed in; empty: nothing changed
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<QString>("savedHost");

    const QString original = u"smtp.example.com"_s;
    const QString changed = u"smtp.changed.example"_s;
    QTest::newRow("nothing changed: no question") << QString() << -1 << true << original;
    QTest::newRow("cancel") << changed << int(ChangesQuestion::Answer::Cancel) << false << original;
    QTest::newRow("discard") << changed << int(ChangesQuestion::Answer::Discard) << true
                             << original;
    QTest::newRow("save") << changed << int(ChangesQuestion::Answer::Save) << true << changed;
    // A change that cannot be saved keeps the window open, with the reason.
    QTest::newRow("save refused") << u" "_s << int(ChangesQuestion::Answer::Save) << false
                                  << original;
}

void TestDeploymentPage::unsavedChangesAtClose() {
    QFETCH(QString, host);
    QFETCH(int, answer);
    QFETCH(bool, closes);
    QFETCH(QString, savedHost);

    Desk desk;
    const QString folder = deployment(u"close-"_s + QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY(desk.page->openFolder(folder));
    if (!host.isEmpty())
        desk.retype(u"hostEdit"_s, host);
    desk.question.answer = ChangesQuestion::Answer(qMax(answer, 0));

    QCOMPARE(desk.window.close(), closes);
    QCOMPARE(desk.question.questions.size(), answer < 0 ? 0 : 1);
    if (answer >= 0)
        QVERIFY(desk.question.questions.first().contains(QDir::toNativeSeparators(folder)));
    QCOMPARE(desk.window.isVisible(), !closes);
    QCOMPARE(loadMailSettings(folder).settings.host, savedHost);
    QCOMPARE(desk.boxes.errors.size(), host.trimmed().isEmpty() && answer >= 0 ? 1 : 0);
}

void TestDeploymentPage::everyControlIsNamedAndTheDeskFits() {
    Desk desk;
    QVERIFY(desk.page->openFolder(deployment(u"names"_s)));

    // Everything the keyboard reaches has a name a screen reader can say; every mnemonic of a
    // label leads somewhere.
    const QStringList unnamed = unnamedControls(desk.window);
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(u", "_s)));
    QVERIFY(QTest::qWaitForWindowActive(&desk.window));
    QTest::keyClick(&desk.window, Qt::Key_H, Qt::AltModifier);
    QCOMPARE(QApplication::focusWidget(), desk.field(u"hostEdit"_s));
    QTest::keyClick(&desk.window, Qt::Key_W, Qt::AltModifier);
    QCOMPARE(QApplication::focusWidget(), desk.field(u"passwordEdit"_s));
    QCOMPARE(desk.field(u"passwordEdit"_s)->echoMode(), QLineEdit::Password);
    // A list's mnemonic leads to its field for a new entry: on a tab shown already or not, and
    // on the provinces' group.
    for (const QString& list : {u"CBB_PERSON"_s, u"CBB_MODEL"_s, u"CBB_MODEL"_s}) {
        QTest::keyClick(&desk.window, list == u"CBB_PERSON"_s ? Qt::Key_Q : Qt::Key_M,
                        Qt::AltModifier);
        QTRY_COMPARE(QApplication::focusWidget(), desk.list(list)->entryEdit());
        desk.field(u"hostEdit"_s)->setFocus();
    }
    QTest::keyClick(&desk.window, Qt::Key_V, Qt::AltModifier);
    QCOMPARE(QApplication::focusWidget(), desk.list(u"CBB_REGION"_s)->entryEdit());

    // With every page in the window, each page's Alt letters lead to one place only (the tabs'
    // letters included, which stay shown on either page).
    desk.window.insertPage(0, new RequestsPage({&desk.boxes, m_dir.filePath(u"names.sqlite"_s),
                                                m_dir.filePath(u"mailbox.ini"_s)},
                                               &desk.window));
    desk.window.insertPage(
        1, new StatisticsPage({&desk.boxes, m_dir.filePath(u"names.sqlite"_s)}, &desk.window));
    auto* pages = desk.window.findChild<QTabWidget*>(u"pages"_s);
    QVERIFY(pages);
    QCOMPARE(pages->count(), 3);
    for (int index = 0; index < pages->count(); ++index) {
        pages->setCurrentIndex(index);
        const QStringList clashes = clashingMnemonics(desk.window);
        QVERIFY2(clashes.isEmpty(), qPrintable(clashes.join(u"; "_s)));
    }

    // 1366 × 768 less a title bar and a task bar holds the whole desk.
    const QSize least = desk.window.minimumSizeHint();
    QVERIFY2(least.width() <= 1366 && least.height() <= 768 - 80,
             qPrintable(u"%1 × %2"_s.arg(least.width()).arg(least.height())));
}

void TestDeploymentPage::recipientTheWindowWouldCutIsWarned() {
    // The same warning as the check command's: the customer's window measures the address.
    Desk desk;
    const QString folder = deployment(u"long-recipient"_s, {}, {"recipientAddress", "host"});
    const QByteArray address = QByteArray(90, 'r') + "@example.com";
    // A host that refuses at once: the check ends without waiting for a network.
    writeBytes(folder + u"/mail.ini"_s, fileBytes(folder + u"/mail.ini"_s) +
                                            "\nhost=127.0.0.1\nrecipientAddress=" + address + "\n");
    QVERIFY(desk.page->openFolder(folder));
    desk.click(u"checkButton"_s);
    QTRY_VERIFY_WITH_TIMEOUT(!desk.page->isBusy(), 30000);
    const QStringList lines = desk.results();
    const QString warned = lineStartingWith(lines, u"⚠ 收件地址"_s);
    QVERIFY2(warned.contains(u"截断"_s), qPrintable(lines.join(u'\n')));
}

// Once the dialog the button opens shows: the output folder typed in, then 生成.
void answerHandoutDialog(const QString& outputFolder) {
    QTimer::singleShot(0, [outputFolder] {
        auto* dialog = qobject_cast<HandoutDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        auto* output = dialog->findChild<QLineEdit*>(u"handoutOutput"_s);
        output->setText(outputFolder);
        dialog->accept();
    });
}

// 生成安装程序… checks the saved folder and hands it out while the window lives: the check's
// lines, then a progress bar that measures; at the end the setup program and the zip named in
// the results and in a message, the folder's revision raised.
void TestDeploymentPage::handoutRunsOffTheWindowThreadWithProgress() {
    const QString user = u"maker-9HD"_s;
    const QString password = u"handout-Pw1"_s;
    MailSink sink;
    QVERIFY2(sink.start(m_dir.filePath(u"outbox-handout"_s), {user + u':' + password, {}, {}}),
             qPrintable(sink.errorText()));
    const QString kit = m_dir.filePath(u"kit"_s);
    QVERIFY(writeHandoutKit(kit));

    Desk desk(kit);
    const QString folder = m_dir.filePath(u"handout/发布"_s);
    QVERIFY(desk.page->createFolder(folder));
    typeAccount(desk, sink.port(), user, password);

    const QString output = m_dir.filePath(u"handout/输出"_s);
    answerHandoutDialog(output);
    desk.click(u"handoutButton"_s);
    QVERIFY(!desk.page->isModified()); // saved before the check reads the files
    QVERIFY(desk.page->isBusy());
    QProgressBar* progress = desk.child<QProgressBar>(u"checkBusy"_s);
    QVERIFY(progress->isVisible());
    QCOMPARE(progress->maximum(), 100);
    QVERIFY(!desk.child<QPushButton>(u"handoutButton"_s)->isEnabled());
    QVERIFY(!desk.window.close());

    QTRY_VERIFY_WITH_TIMEOUT(!desk.page->isBusy(), 30000);
    const QStringList lines = desk.results();
    QVERIFY2(!lineStartingWith(lines, u"✓ 登录"_s).isEmpty(), qPrintable(lines.join(u'\n')));
    QVERIFY(!lineStartingWith(lines, u"⚠ 加密方式“不加密”"_s).isEmpty());
    QVERIFY2(desk.boxes.errors.isEmpty(), qPrintable(desk.boxes.errors.join(u'\n')));
    QCOMPARE(desk.boxes.informations.size(), 2); // the refused close, then the result
    const QString setup = QDir(output).filePath(u"sample-request-1.0.0.71-r1-setup.exe"_s);
    QVERIFY(desk.boxes.informations.last().contains(QDir::toNativeSeparators(setup)));
    QVERIFY(lines.contains(QDir::toNativeSeparators(setup)));
    QVERIFY(QFile::exists(setup));
    QVERIFY(QFile::exists(QDir(output).filePath(u"sample-request-1.0.0.71-r1-win64.zip"_s)));
    QCOMPARE(fileBytes(folder + u"/handout-revision.txt"_s), QByteArray("1\n"));
    QVERIFY(!progress->isVisible());
    QVERIFY(desk.child<QPushButton>(u"handoutButton"_s)->isEnabled());
}

// A ✗ in the check stops the hand-out: the line shows, a message says nothing was made, and
// nothing lands in the output folder.
void TestDeploymentPage::handoutStopsAtACheckFailure() {
    const QString kit = m_dir.filePath(u"kit-refused"_s);
    QVERIFY(writeHandoutKit(kit));
    Desk desk(kit);
    QVERIFY(desk.page->openFolder(deployment(u"handout-no-host"_s, {}, {"host"})));
    const QString output = m_dir.filePath(u"handout-refused"_s);
    answerHandoutDialog(output);
    desk.click(u"handoutButton"_s);
    QTRY_VERIFY_WITH_TIMEOUT(!desk.page->isBusy(), 30000);
    const QStringList lines = desk.results();
    QVERIFY2(lineStartingWith(lines, u"✗ mail.ini："_s).contains(u"缺少发送服务器"_s),
             qPrintable(lines.join(u'\n')));
    QCOMPARE(desk.boxes.errors.size(), 1);
    QVERIFY(desk.boxes.errors.first().contains(u"未通过"_s));
    QVERIFY(QDir(output).entryList(QDir::Files).isEmpty());
}

// The desk's boxes say they come from 样品申请管理, not from the customers' program.
void TestDeploymentPage::desksBoxesCarryItsOwnTitle() {
    DeskWindow window;
    window.show();
    QString title;
    QWidget* parent = nullptr;
    QTimer::singleShot(0, &window, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box);
        title = box->windowTitle();
        parent = box->parentWidget();
        box->accept();
    });
    window.messageBoxes().error(u"无法写入"_s);
    QCOMPARE(title, u"样品申请管理"_s);
    QCOMPARE(parent, &window);
}

// A field with a 浏览… button beside it is still reached by its label's letter.
void TestDeploymentPage::handoutDialogsLettersLeadToTheFields() {
    HandoutDialog dialog({});
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    for (const auto& [letter, field] : {std::pair{Qt::Key_C, u"handoutCertificate"_s},
                                        std::pair{Qt::Key_O, u"handoutOutput"_s}}) {
        QTest::keyClick(&dialog, letter, Qt::AltModifier);
        QCOMPARE(QApplication::focusWidget(), dialog.findChild<QLineEdit*>(field));
    }
}

QTEST_MAIN(TestDeploymentPage)
#include "tst_deploymentpage.moc"
