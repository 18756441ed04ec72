// 桌面设置 on the offscreen platform: the system's user name and the schedule's defaults until
// set; what is saved is kept per user and read back by DeskSettings; the two lists go into the
// archive, where another connection reads them; an empty list is refused and nothing typed is
// lost; 取消 keeps nothing. The window kept in the tray when closed, if asked.

#include "desk/DeskSettings.h"
#include "desk/DeskSettingsDialog.h"
#include "desk/DeskWindow.h"
#include "desk/PickListEditor.h"
#include "maker/archive/RequestArchive.h"
#include "maker/archive/RequestWork.h"
#include "support/RecordingMessageBoxes.h"
#include "support/UnnamedControls.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

class TestDeskSettings : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void defaultsUntilSet();
    void savedPerUserAndListsIntoTheArchive();
    void emptyListRefusedAndCancelKeepsNothing();
    void closingKeepsTheWindowInTheTrayWhenAsked();

private:
    std::unique_ptr<DeskSettingsDialog> dialog(bool trayAvailable = true);
    template <typename T> T* field(DeskSettingsDialog& shown, const QString& name) {
        return shown.findChild<T*>(name);
    }

    QTemporaryDir m_dir;
    RequestArchive m_archive;
    RecordingMessageBoxes m_boxes;
};

void TestDeskSettings::initTestCase() {
    QVERIFY(m_dir.isValid());
    // Before the first QSettings of the process, which keeps the folder it found.
    const QString config = m_dir.filePath(u"config"_s);
    QVERIFY(QDir().mkpath(config));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));
    qputenv("USERNAME", "");
    qputenv("USER", "wang.fang");
    const QString problem = m_archive.open(m_dir.filePath(u"requests.sqlite"_s));
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

void TestDeskSettings::init() {
    QSettings(u"sample-request"_s, u"sample-request-desk"_s).clear();
    m_boxes.clear();
}

std::unique_ptr<DeskSettingsDialog> TestDeskSettings::dialog(bool trayAvailable) {
    auto shown = std::make_unique<DeskSettingsDialog>(m_archive, m_boxes, trayAvailable);
    shown->show();
    return QTest::qWaitForWindowExposed(shown.get()) ? std::move(shown) : nullptr;
}

void TestDeskSettings::defaultsUntilSet() {
    QCOMPARE(DeskSettings::userName(), u"wang.fang"_s);
    QCOMPARE(DeskSettings::readingSchedule(), (ReadingSchedule{true, 10}));
    QVERIFY(!DeskSettings::keepsInTray());
    // A name of blanks is no name: the system's again.
    DeskSettings::setUserName(u"   "_s);
    QCOMPARE(DeskSettings::userName(), u"wang.fang"_s);

    auto shown = dialog(false);
    QVERIFY(shown);
    const QStringList unnamed = unnamedControls(*shown);
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(u", "_s)));
    QCOMPARE(field<QLineEdit>(*shown, u"userName"_s)->text(), u"wang.fang"_s);
    QVERIFY(field<QCheckBox>(*shown, u"scheduled"_s)->isChecked());
    QCOMPARE(field<QSpinBox>(*shown, u"minutes"_s)->value(), 10);
    // No tray on this desktop: nothing to stay in.
    QVERIFY(!field<QCheckBox>(*shown, u"keepInTray"_s)->isEnabled());
    QCOMPARE(field<PickListEditor>(*shown, u"outcomes"_s)->model().entries(),
             defaultChoices(ChoiceList::Outcomes));
    QCOMPARE(field<PickListEditor>(*shown, u"refusalReasons"_s)->model().entries(),
             defaultChoices(ChoiceList::RefusalReasons));
}

void TestDeskSettings::savedPerUserAndListsIntoTheArchive() {
    auto shown = dialog();
    QVERIFY(shown);
    field<QLineEdit>(*shown, u"userName"_s)->setText(u" 王芳 "_s);
    field<QSpinBox>(*shown, u"minutes"_s)->setValue(25);
    field<QCheckBox>(*shown, u"keepInTray"_s)->setChecked(true);
    auto* outcomes = field<PickListEditor>(*shown, u"outcomes"_s);
    outcomes->entryEdit()->setText(u"客户另选型号"_s);
    outcomes->addEntry();
    auto* reasons = field<PickListEditor>(*shown, u"refusalReasons"_s);
    reasons->model().setEntries({u"非目标客户"_s, u"资料不全"_s});
    // The keyboard leads to the lists and saves.
    QTest::keyClick(shown.get(), Qt::Key_Y, Qt::AltModifier);
    QCOMPARE(QApplication::focusWidget(), reasons->entryEdit());
    QTest::keyClick(shown.get(), Qt::Key_S, Qt::AltModifier);
    QTRY_VERIFY(!shown->isVisible());
    QCOMPARE(shown->result(), int(QDialog::Accepted));
    QVERIFY2(m_boxes.errors.isEmpty(), qPrintable(m_boxes.errors.join(u'|')));

    QCOMPARE(DeskSettings::userName(), u"王芳"_s);
    QCOMPARE(DeskSettings::readingSchedule(), (ReadingSchedule{true, 25}));
    QVERIFY(DeskSettings::keepsInTray());
    // Kept in the user's own folder, nowhere else.
    QVERIFY(QFile::exists(m_dir.filePath(u"config/sample-request/sample-request-desk.conf"_s)));
    // Another desk on the archive reads the lists.
    RequestArchive other;
    QVERIFY(other.open(m_dir.filePath(u"requests.sqlite"_s)).isEmpty());
    RequestWork work(other);
    QCOMPARE(work.choices(ChoiceList::Outcomes), defaultChoices(ChoiceList::Outcomes)
                                                     << u"客户另选型号"_s);
    QCOMPARE(work.choices(ChoiceList::RefusalReasons),
             (QStringList{u"非目标客户"_s, u"资料不全"_s}));
    // Shown again as saved.
    auto again = dialog();
    QVERIFY(again);
    QCOMPARE(field<QLineEdit>(*again, u"userName"_s)->text(), u"王芳"_s);
    QCOMPARE(field<QSpinBox>(*again, u"minutes"_s)->value(), 25);
    QCOMPARE(field<PickListEditor>(*again, u"refusalReasons"_s)->model().entries(),
             (QStringList{u"非目标客户"_s, u"资料不全"_s}));
}

void TestDeskSettings::emptyListRefusedAndCancelKeepsNothing() {
    const QStringList outcomesBefore = RequestWork(m_archive).choices(ChoiceList::Outcomes);
    auto shown = dialog();
    QVERIFY(shown);
    field<QLineEdit>(*shown, u"userName"_s)->setText(u"李雷"_s);
    field<QCheckBox>(*shown, u"scheduled"_s)->setChecked(false);
    QVERIFY(!field<QSpinBox>(*shown, u"minutes"_s)->isEnabled());
    auto* outcomes = field<PickListEditor>(*shown, u"outcomes"_s);
    outcomes->model().setEntries({});
    shown->accept();
    QCOMPARE(m_boxes.errors.size(), 1);
    QVERIFY2(m_boxes.errors.first().contains(u"至少要有一项"_s),
             qPrintable(m_boxes.errors.first()));
    QVERIFY(shown->isVisible());
    QCOMPARE(field<QLineEdit>(*shown, u"userName"_s)->text(), u"李雷"_s);
    QCOMPARE(DeskSettings::userName(), u"wang.fang"_s);
    QCOMPARE(RequestWork(m_archive).choices(ChoiceList::Outcomes), outcomesBefore);

    shown->reject();
    QCOMPARE(DeskSettings::userName(), u"wang.fang"_s);
    QVERIFY(DeskSettings::readingSchedule().on);
}

void TestDeskSettings::closingKeepsTheWindowInTheTrayWhenAsked() {
    DeskWindow window;
    QSignalSpy kept(&window, &DeskWindow::keptInTray);
    QSignalSpy ended(&window, &DeskWindow::closedForGood);
    window.setKeepsInTray(true);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Closed, it only hides: the tray's icon brings it back.
    QVERIFY(!window.close());
    QVERIFY(!window.isVisible());
    QCOMPARE(kept.size(), 1);
    QCOMPARE(ended.size(), 0);
    // The tray's 退出 closes it for good.
    window.show();
    QVERIFY(window.quitDesk());
    QCOMPARE(ended.size(), 1);
    // Without the tray (none on this desktop, or not chosen), closing ends the desk.
    window.setKeepsInTray(false);
    window.show();
    QVERIFY(window.close());
    QCOMPARE(kept.size(), 1);
    QCOMPARE(ended.size(), 2);
}

QTEST_MAIN(TestDeskSettings)
#include "tst_desksettings.moc"
