// The requests page as the place the maker works: states, owners and follow-ups changed for
// several rows from the table's keys and menu, the 24-hour promise in colour and in words, the
// filters and the counts line, the columns kept per user, two pages on one archive.

#include "desk/DeskUser.h"
#include "desk/ProgressChangeDialog.h"
#include "desk/RequestDialog.h"
#include "desk/RequestTableModel.h"
#include "desk/RequestsPage.h"
#include "desk/StateCountsLine.h"
#include "maker/archive/ArchiveRequests.h"
#include "maker/archive/RequestMessages.h"
#include "maker/archive/RequestWork.h"
#include "support/FixedClock.h"
#include "support/RecordingMessageBoxes.h"
#include "support/UnnamedControls.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

const QDateTime arrival(QDate(2026, 12, 14), QTime(9, 0));

// Answers the next modal dialog of this type with `answer`, once it is shown.
template <typename Dialog> void answerNext(std::function<void(Dialog&)> answer) {
    auto* poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, answer] {
        if (auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget())) {
            poll->deleteLater();
            poll->stop();
            answer(*dialog);
        }
    });
    poll->start();
}

} // namespace

class TestTableWork final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void keysAndMenuChangeEverySelectedRow();
    void overdueRowStandsOutInColourAndWords();
    void filtersAndTheCountsLineNarrowTheTable();
    void columnsAreKeptPerUser();
    void anotherDesksChangeShowsAndAConflictShowsBoth();
    void customersAnswerMarksTheRowUntilOpened();
    void pickListsFillAfterTheFirstPaintAndGrow();
    void changedRowLeavesAFilterItNoLongerFits();

private:
    std::unique_ptr<RequestsPage> page(MessageBoxes& boxes);
    RequestState stateOf(qint64 id);
    QString cell(const RequestsPage& page, int row, const QString& heading);
    bool select(RequestsPage& page, const QList<int>& rows);

    QTemporaryDir m_base;
    std::unique_ptr<QTemporaryDir> m_dir;
    FixedClock m_clock;
    RecordingMessageBoxes m_boxes;
    RequestArchive m_archive;
    std::vector<qint64> m_ids; // newest first, as the table shows them
};

void TestTableWork::initTestCase() {
    QVERIFY(m_base.isValid());
    // The columns are kept in the user's settings: the test's own, before the first is read.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_base.filePath(u"config"_s)));
}

void TestTableWork::init() {
    QSettings(u"sample-request"_s, u"desk"_s).clear();
    m_dir = std::make_unique<QTemporaryDir>(m_base.filePath(u"case-XXXXXX"_s));
    QVERIFY(m_dir->isValid());
    QCOMPARE(m_archive.open(m_dir->filePath(u"requests.sqlite"_s)), QString());
    // Three customers: arrived 25 hours, 5 hours and 1 hour before the clock's now.
    m_clock.current = arrival.addSecs(25 * 3600);
    const std::vector<qint64> ids = storeRequests(
        m_archive, {{u"星河电子"_s, u"13800000001"_s, u"a@example.com"_s, arrival, arrival},
                    {u"北辰科技"_s, u"13800000002"_s, u"b@example.com"_s,
                     arrival.addSecs(20 * 3600), arrival.addSecs(20 * 3600)},
                    {u"东方材料"_s, u"13800000003"_s, u"c@example.com"_s,
                     arrival.addSecs(24 * 3600), arrival.addSecs(24 * 3600)}});
    QCOMPARE(ids.size(), std::size_t(3));
    m_ids = {ids[2], ids[1], ids[0]};
    m_boxes.clear();
}

void TestTableWork::cleanup() {
    m_archive.open({});
}

std::unique_ptr<RequestsPage> TestTableWork::page(MessageBoxes& boxes) {
    RequestsPageEnvironment environment{&boxes, m_dir->filePath(u"requests.sqlite"_s),
                                        m_dir->filePath(u"mailbox.ini"_s)};
    environment.clock = &m_clock;
    auto shown = std::make_unique<RequestsPage>(environment);
    shown->resize(1366, 740);
    shown->show();
    if (!QTest::qWaitForWindowExposed(shown.get()))
        return nullptr;
    return shown;
}

RequestState TestTableWork::stateOf(qint64 id) {
    return RequestWork(m_archive).progress(id).value_or(RequestProgress{}).state;
}

QString TestTableWork::cell(const RequestsPage& page, int row, const QString& heading) {
    const RequestTableModel& model = *page.model();
    return model.data(model.index(row, model.column(heading))).toString();
}

bool TestTableWork::select(RequestsPage& page, const QList<int>& rows) {
    QTableView* table = page.table();
    // The keys act on the table of the active window, where the maker works.
    page.activateWindow();
    if (!QTest::qWaitForWindowActive(&page))
        return false;
    table->setFocus();
    table->selectionModel()->clear();
    for (const int row : rows)
        table->selectionModel()->select(page.model()->index(row, 0),
                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
    table->selectionModel()->setCurrentIndex(page.model()->index(rows.first(), 0),
                                             QItemSelectionModel::NoUpdate);
    return true;
}

void TestTableWork::keysAndMenuChangeEverySelectedRow() {
    auto shown = page(m_boxes);
    QVERIFY(shown);
    QTableView* table = shown->table();

    // Ctrl+2: both selected rows contacted, the third left as it was.
    QVERIFY(select(*shown, {0, 2}));
    QTest::keyClick(table, Qt::Key_2, Qt::ControlModifier);
    QCOMPARE(stateOf(m_ids[0]), RequestState::Contacted);
    QCOMPARE(stateOf(m_ids[2]), RequestState::Contacted);
    QCOMPARE(stateOf(m_ids[1]), RequestState::New);
    QCOMPARE(cell(*shown, 0, u"状态"_s), u"已联系"_s);
    QCOMPARE(RequestWork(m_archive).history(m_ids[0]).back().who, deskUserName());

    // Ctrl+3 asks for the shipment; what is typed is stored with each of them.
    QStringList problems;
    answerNext<ProgressChangeDialog>([&problems](ProgressChangeDialog& dialog) {
        problems = unnamedControls(dialog) + clashingMnemonics(dialog);
        dialog.findChild<QLineEdit*>(u"carrier"_s)->setText(u"顺丰"_s);
        dialog.findChild<QLineEdit*>(u"trackingNumber"_s)->setText(u"SF1234"_s);
        dialog.findChild<QLineEdit*>(u"quantity"_s)->setText(u"2 片"_s);
        dialog.findChild<QPushButton*>(u"ok"_s)->click();
    });
    QTest::keyClick(table, Qt::Key_3, Qt::ControlModifier);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u"; "_s)));
    for (const qint64 id : {m_ids[0], m_ids[2]}) {
        const RequestProgress stored = *RequestWork(m_archive).progress(id);
        QCOMPARE(stored.state, RequestState::Shipped);
        QCOMPARE(stored.shipment,
                 (Shipment{u"顺丰"_s, u"SF1234"_s, m_clock.current.date(), u"2 片"_s}));
    }

    // The context menu's 已完成… asks an outcome from the maker's list.
    const QStringList outcomes = RequestWork(m_archive).choices(ChoiceList::Outcomes);
    QVERIFY(outcomes.size() > 1);
    answerNext<ProgressChangeDialog>([](ProgressChangeDialog& dialog) {
        dialog.findChild<QComboBox*>(u"reason"_s)->setCurrentIndex(1);
        dialog.findChild<QPushButton*>(u"ok"_s)->click();
    });
    // QMenu is a popup, not a modal widget: the poll finds it as the active popup instead.
    QTimer::singleShot(50, [] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            for (QAction* action : menu->actions()) {
                if (action->text().startsWith(u"设为已完成"_s)) {
                    menu->setActiveAction(action);
                    QTest::keyClick(menu, Qt::Key_Return);
                }
            }
        }
    });
    Q_EMIT table->customContextMenuRequested(table->visualRect(table->currentIndex()).center());
    QTRY_COMPARE(stateOf(m_ids[0]), RequestState::Done);
    QCOMPARE(stateOf(m_ids[2]), RequestState::Done);
    QCOMPARE(RequestWork(m_archive).progress(m_ids[0])->reason, outcomes.at(1));

    // And back: Ctrl+1 sets them new again, the shipment kept.
    QVERIFY(select(*shown, {0, 2}));
    QTest::keyClick(table, Qt::Key_1, Qt::ControlModifier);
    QCOMPARE(stateOf(m_ids[0]), RequestState::New);
    QCOMPARE(RequestWork(m_archive).progress(m_ids[2])->shipment.trackingNumber, u"SF1234"_s);
    QVERIFY(m_boxes.errors.isEmpty());
}

void TestTableWork::overdueRowStandsOutInColourAndWords() {
    auto shown = page(m_boxes);
    QVERIFY(shown);
    const RequestTableModel& model = *shown->model();
    const int waiting = model.waitingColumn();
    // Newest first: 1 hour, 5 hours, 25 hours.
    QCOMPARE(model.data(model.index(0, waiting)).toString(), u"等待 1 小时"_s);
    QCOMPARE(model.data(model.index(1, waiting)).toString(), u"等待 5 小时"_s);
    QCOMPARE(model.data(model.index(2, waiting)).toString(), u"已等 1 天 1 小时"_s);
    for (int column : {0, waiting}) {
        QVERIFY(model.data(model.index(2, column), Qt::BackgroundRole).isValid());
        QVERIFY(model.data(model.index(2, column), Qt::AccessibleDescriptionRole)
                    .toString()
                    .contains(u"超过24小时未联系"_s));
        QVERIFY(!model.data(model.index(1, column), Qt::BackgroundRole).isValid());
        QVERIFY(!model.data(model.index(1, column), Qt::AccessibleDescriptionRole)
                     .toString()
                     .contains(u"超过24小时"_s));
    }
    QCOMPARE(model.data(model.index(2, waiting), Qt::ToolTipRole).toString(),
             u"超过24小时未联系"_s);
    QTRY_COMPARE(shown->stateCounts()->overdueButton()->text(), u"超过24小时未联系 1"_s);

    // Once contacted it no longer stands out, and says how long the contact took.
    QVERIFY(select(*shown, {2}));
    QTest::keyClick(shown->table(), Qt::Key_2, Qt::ControlModifier);
    QVERIFY(!model.data(model.index(2, 0), Qt::BackgroundRole).isValid());
    QCOMPARE(model.data(model.index(2, waiting)).toString(), u"1 天后联系"_s);
    // The counts follow from the counter's thread.
    QTRY_COMPARE(shown->stateCounts()->overdueButton()->text(), u"超过24小时未联系 0"_s);
}

void TestTableWork::filtersAndTheCountsLineNarrowTheTable() {
    RequestWork work(m_archive);
    QVERIFY(
        work.setState({{m_ids[1], 1}}, RequestState::Contacted, {}, u"李"_s, m_clock.current).ok());
    QVERIFY(work.setOwner({{m_ids[0], 1}}, u"张三"_s, u"李"_s, m_clock.current).ok());
    QVERIFY(
        work.setFollowUp({{m_ids[0], 2}}, m_clock.current.date(), u"李"_s, m_clock.current).ok());
    auto shown = page(m_boxes);
    QVERIFY(shown);
    const StateCountsLine& counts = *shown->stateCounts();
    QTRY_COMPARE(counts.allButton()->text(), u"全部 3"_s);
    QCOMPARE(counts.stateButton(RequestState::New)->text(), u"新申请 2"_s);
    QCOMPARE(counts.stateButton(RequestState::Contacted)->text(), u"已联系 1"_s);
    QCOMPARE(counts.stateButton(RequestState::Refused)->text(), u"已拒绝 0"_s);

    // A part of the line, reached by Tab and pressed with the space bar, narrows the table.
    counts.stateButton(RequestState::Contacted)->setFocus();
    QTest::keyClick(counts.stateButton(RequestState::Contacted), Qt::Key_Space);
    // The rows are read off the window's thread.
    QTRY_VERIFY(!shown->model()->isSeeking());
    QCOMPARE(shown->model()->rowCount(), 1);
    QCOMPARE(shown->model()->request(0).id, m_ids[1]);
    QCOMPARE(shown->findChild<QComboBox*>(u"stateFilter"_s)->currentText(), u"已联系"_s);
    // The other states' counts stay, so that the line still leads to them.
    QCOMPARE(counts.stateButton(RequestState::New)->text(), u"新申请 2"_s);
    counts.allButton()->click();
    QTRY_VERIFY(!shown->model()->isSeeking());
    QCOMPARE(shown->model()->rowCount(), 3);

    counts.overdueButton()->click();
    QTRY_VERIFY(!shown->model()->isSeeking());
    QCOMPARE(shown->model()->rowCount(), 1);
    QCOMPARE(shown->model()->request(0).id, m_ids[2]);
    QVERIFY(shown->findChild<QCheckBox*>(u"overdueOnly"_s)->isChecked());
    shown->findChild<QCheckBox*>(u"overdueOnly"_s)->setChecked(false);

    auto* owner = shown->findChild<QComboBox*>(u"ownerFilter"_s);
    owner->setCurrentIndex(owner->findData(u"张三"_s));
    QTRY_VERIFY(!shown->model()->isSeeking());
    QCOMPARE(shown->model()->rowCount(), 1);
    QCOMPARE(shown->model()->request(0).id, m_ids[0]);
    owner->setCurrentIndex(0);
    shown->findChild<QCheckBox*>(u"followUpDue"_s)->setChecked(true);
    QTRY_VERIFY(!shown->model()->isSeeking());
    QCOMPARE(shown->model()->rowCount(), 1);
    QCOMPARE(shown->model()->request(0).id, m_ids[0]);
    shown->findChild<QCheckBox*>(u"followUpDue"_s)->setChecked(false);

    // 全部标为已读: no row is new any more.
    QVERIFY(shown->model()->request(0).unseen);
    shown->findChild<QPushButton*>(u"markAllSeen"_s)->click();
    for (int row = 0; row < shown->model()->rowCount(); ++row)
        QVERIFY(!shown->model()->request(row).unseen);
}

void TestTableWork::columnsAreKeptPerUser() {
    QStringList expected;
    {
        auto shown = page(m_boxes);
        QVERIFY(shown);
        const QHeaderView* header = shown->table()->horizontalHeader();
        const RequestTableModel& model = *shown->model();
        auto heading = [&](int visual) {
            return model.headerData(header->logicalIndex(visual), Qt::Horizontal).toString();
        };
        for (int visual = 0; visual < 9; ++visual)
            expected << heading(visual);
        QCOMPARE(expected,
                 (QStringList{u"发送时间"_s, u"状态"_s, u"等待"_s, u"企业名称"_s, u"申请人"_s,
                              u"手机号码"_s, u"样品型号"_s, u"申请数量"_s, u"所属地区（省）"_s}));
        // The header's menu hides 手机号码; a heading dragged moves 企业名称 first; a width.
        QTimer::singleShot(50, [] {
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                for (QAction* action : menu->actions()) {
                    if (action->text() == u"手机号码"_s)
                        action->trigger();
                }
                menu->close();
            }
        });
        Q_EMIT shown->table()->horizontalHeader()->customContextMenuRequested({5, 5});
        QVERIFY(header->isSectionHidden(model.column(u"手机号码"_s)));
        shown->table()->horizontalHeader()->moveSection(3, 0);
        shown->table()->horizontalHeader()->resizeSection(model.column(u"申请人"_s), 222);
        expected.move(3, 0);
    }
    auto again = page(m_boxes);
    QVERIFY(again);
    const QHeaderView* header = again->table()->horizontalHeader();
    const RequestTableModel& model = *again->model();
    QStringList shownOrder;
    for (int visual = 0; visual < 9; ++visual)
        shownOrder << model.headerData(header->logicalIndex(visual), Qt::Horizontal).toString();
    QCOMPARE(shownOrder, expected);
    QVERIFY(header->isSectionHidden(model.column(u"手机号码"_s)));
    QCOMPARE(header->sectionSize(model.column(u"申请人"_s)), 222);
}

void TestTableWork::anotherDesksChangeShowsAndAConflictShowsBoth() {
    RecordingMessageBoxes otherBoxes;
    auto mine = page(m_boxes);
    auto theirs = page(otherBoxes);
    QVERIFY(mine && theirs);

    // Theirs sets the oldest request refused; mine shows it within a second, by itself.
    answerNext<ProgressChangeDialog>(
        [](ProgressChangeDialog& dialog) { dialog.findChild<QPushButton*>(u"ok"_s)->click(); });
    QVERIFY(select(*theirs, {2}));
    QTest::keyClick(theirs->table(), Qt::Key_5, Qt::ControlModifier);
    QVERIFY2(otherBoxes.errors.isEmpty(), qPrintable(otherBoxes.errors.join(u'|')));
    QCOMPARE(stateOf(m_ids[2]), RequestState::Refused);
    QTRY_COMPARE(cell(*mine, 2, u"状态"_s), u"已拒绝"_s);
    QCOMPARE(mine->stateCounts()->stateButton(RequestState::Refused)->text(), u"已拒绝 1"_s);

    // Theirs sets an owner while mine has not read it again: mine's change is put to the maker
    // with both sides; “否” keeps theirs.
    const qint64 seenVersion = RequestWork(m_archive).progress(m_ids[2])->version;
    QVERIFY(RequestWork(m_archive)
                .setOwner({{m_ids[2], seenVersion}}, u"张三"_s, u"他人"_s, m_clock.current)
                .ok());
    QVERIFY(select(*mine, {2}));
    m_boxes.answer = false;
    QTest::keyClick(mine->table(), Qt::Key_2, Qt::ControlModifier);
    QCOMPARE(m_boxes.questions.size(), 1);
    const QString asked = m_boxes.questions.first();
    QVERIFY2(asked.contains(u"现在是：状态 已拒绝"_s) && asked.contains(u"负责人 张三"_s) &&
                 asked.contains(u"您要改为：状态 已联系"_s),
             qPrintable(asked));
    QCOMPARE(stateOf(m_ids[2]), RequestState::Refused);

    // “是” writes mine over theirs, with their new version.
    m_boxes.answer = true;
    QVERIFY(RequestWork(m_archive)
                .setOwner({{m_ids[2], seenVersion + 1}}, u"王五"_s, u"他人"_s, m_clock.current)
                .ok());
    QVERIFY(select(*mine, {2}));
    QTest::keyClick(mine->table(), Qt::Key_2, Qt::ControlModifier);
    QCOMPARE(m_boxes.questions.size(), 2);
    QCOMPARE(stateOf(m_ids[2]), RequestState::Contacted);
    QCOMPARE(RequestWork(m_archive).progress(m_ids[2])->owner, u"王五"_s);
}

// A customer's answer marks its row in words a screen reader says too, the filter 有新回复 shows
// only such rows, and opening the request shows the answer in its history and clears the mark.
void TestTableWork::customersAnswerMarksTheRowUntilOpened() {
    JoinedMessage answer;
    answer.request = m_ids[1];
    answer.messageId = u"c1@customer"_s;
    answer.direction = JoinedMessage::Direction::Customer;
    answer.source = JoinedMessage::Source::RequestMailbox;
    answer.at = m_clock.current.toUTC();
    answer.from = u"b@example.com"_s;
    answer.subject = u"Re: 样品申请"_s;
    answer.text = u"<b>请尽快</b>\u0007寄出"_s;
    answer.attachments = {{u"图纸.pdf"_s, 2048}};
    answer.seen = false;
    QVERIFY(RequestMessages(m_archive).record(answer, {}).added);

    auto shown = page(m_boxes);
    QVERIFY(shown);
    QStringList problems = clashingMnemonics(*shown);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u"; "_s)));
    const RequestTableModel& model = *shown->model();
    QCOMPARE(cell(*shown, 1, u"状态"_s), u"新申请 · 新回复"_s);
    QCOMPARE(cell(*shown, 0, u"状态"_s), u"新申请"_s);
    QVERIFY(model.data(model.index(1, 0), Qt::AccessibleDescriptionRole)
                .toString()
                .contains(u"有新回复"_s));

    auto* unread = shown->findChild<QCheckBox*>(u"unreadReplies"_s);
    QVERIFY(unread);
    unread->setChecked(true);
    QTRY_COMPARE(model.rowCount(), 1);
    QCOMPARE(model.request(0).id, m_ids[1]);

    QString history;
    answerNext<RequestDialog>([&history](RequestDialog& dialog) {
        const auto* list = dialog.findChild<QListWidget*>(u"history"_s);
        history = list->count() > 0 ? list->item(0)->text() : QString();
        dialog.reject();
    });
    shown->openRequest(0);
    QVERIFY(history.contains(u"客户回复：Re: 样品申请"_s));
    QVERIFY(history.contains(u"附件：图纸.pdf（2.0 KB）"_s));
    QVERIFY(history.contains(u"<b>请尽快</b>"_s));
    QVERIFY(!history.contains(QChar(7)));
    QCOMPARE(RequestMessages(m_archive).unreadCount(m_ids[1]), qint64(0));
    QTRY_COMPARE(cell(*shown, 0, u"状态"_s), u"新申请"_s);
    unread->setChecked(false);
    unread->setChecked(true);
    QTRY_COMPARE(model.rowCount(), 0);
}

void TestTableWork::pickListsFillAfterTheFirstPaintAndGrow() {
    TestRequest inHebei;
    inHebei.province = u"河北省"_s;
    QVERIFY(!storeRequests(m_archive, {inHebei}, 10).empty());
    RequestsPageEnvironment environment{&m_boxes, m_dir->filePath(u"requests.sqlite"_s),
                                        m_dir->filePath(u"mailbox.ini"_s)};
    environment.clock = &m_clock;
    RequestsPage shown(environment);
    auto* provinces = shown.findChild<QComboBox*>(u"province"_s);
    // Nothing read for the list before the page is first painted: only its 全部省份.
    QCOMPARE(provinces->count(), 1);
    shown.resize(1366, 740);
    shown.show();
    QVERIFY(QTest::qWaitForWindowExposed(&shown));
    QTRY_COMPARE(provinces->count(), 2);
    QCOMPARE(provinces->itemData(1).toString(), u"河北省"_s);

    // Another desk's (or the collect tool's) new request brings a province new to the list.
    TestRequest inSichuan;
    inSichuan.province = u"四川省"_s;
    QVERIFY(!storeRequests(m_archive, {inSichuan}, 11).empty());
    QTRY_COMPARE(provinces->count(), 3);
    QVERIFY(provinces->findData(u"四川省"_s) > 0);
}

void TestTableWork::changedRowLeavesAFilterItNoLongerFits() {
    auto shown = page(m_boxes);
    QVERIFY(shown);
    QTest::keyClick(shown->stateCounts()->stateButton(RequestState::New), Qt::Key_Space);
    QTRY_VERIFY(!shown->model()->isSeeking());
    QCOMPARE(shown->model()->rowCount(), 3);
    QVERIFY(select(*shown, {0}));
    const qint64 contacted = shown->model()->request(0).id;
    QTest::keyClick(shown->table(), Qt::Key_2, Qt::ControlModifier);
    QCOMPARE(stateOf(contacted), RequestState::Contacted);
    // Under 新申请 the request set 已联系 is gone at once, not shown in its new state.
    QCOMPARE(shown->model()->rowCount(), 2);
    for (int row = 0; row < shown->model()->rowCount(); ++row)
        QVERIFY(shown->model()->request(row).id != contacted);
}

QTEST_MAIN(TestTableWork)
#include "tst_tablework.moc"
