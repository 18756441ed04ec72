/*
 * Shows the desk's settings for editing and writes them back in one go. The constructor fills the
 * controls from DeskSettings and the archive's two pick lists, and remembers those lists as they
 * were loaded. accept() calls save(), which returns a problem as text or an empty string, and the
 * dialog closes only on the latter. save() writes the archive's lists first, since they can fail,
 * and the per-user settings after them. When the archive cannot be read or written, both lists are
 * disabled and save() passes over them, while the other settings can still be saved.
 */
#include "desk/DeskSettingsDialog.h"

#include "desk/DeskSettings.h"
#include "desk/PickListEditor.h"
#include "desk/ReplySettingsGroup.h"
#include "maker/archive/RequestArchive.h"
#include "maker/archive/RequestWork.h"
#include "ui/MessageBoxes.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

DeskSettingsDialog::DeskSettingsDialog(RequestArchive& archive, MessageBoxes& messageBoxes,
                                       bool trayAvailable, QWidget* parent)
    : QDialog(parent), m_archive(archive), m_messageBoxes(messageBoxes),
      m_userName(new QLineEdit(this)), m_scheduled(new QCheckBox(u"自动收取新申请(&A)"_s, this)),
      m_minutes(new QSpinBox(this)),
      m_keepInTray(new QCheckBox(u"关闭窗口时留在系统托盘(&T)"_s, this)) {
    setObjectName(u"deskSettingsDialog"_s);
    setWindowTitle(u"桌面设置"_s);

    m_userName->setObjectName(u"userName"_s);
    m_userName->setAccessibleName(u"使用者"_s);
    m_userName->setText(DeskSettings::userName());
    m_userName->setToolTip(u"负责人列表和每条处理记录都写这个名字"_s);
    const ReadingSchedule schedule = DeskSettings::readingSchedule();
    m_scheduled->setObjectName(u"scheduled"_s);
    m_scheduled->setAccessibleName(u"自动收取新申请"_s);
    m_scheduled->setChecked(schedule.on);
    m_minutes->setObjectName(u"minutes"_s);
    m_minutes->setAccessibleName(u"自动收取的间隔（分钟）"_s);
    // The range comes before the value: a spin box starts with 0 to 99 and would clamp a larger
    // stored interval.
    m_minutes->setRange(ReadingSchedule::fewestMinutes, ReadingSchedule::mostMinutes);
    m_minutes->setSuffix(u" 分钟"_s);
    m_minutes->setValue(schedule.minutes);
    // The connection below reports only later toggles, so the first state is set here.
    m_minutes->setEnabled(schedule.on);
    connect(m_scheduled, &QCheckBox::toggled, m_minutes, &QWidget::setEnabled);
    m_keepInTray->setObjectName(u"keepInTray"_s);
    m_keepInTray->setAccessibleName(u"关闭窗口时留在系统托盘"_s);
    // Without a tray the box is unchecked whatever is stored; being disabled as well, it keeps
    // save() from writing that over the stored choice.
    m_keepInTray->setChecked(trayAvailable && DeskSettings::keepsInTray());
    m_keepInTray->setEnabled(trayAvailable);
    if (!trayAvailable)
        m_keepInTray->setToolTip(u"这个桌面环境没有系统托盘：关闭窗口就退出"_s);

    auto* general = new QFormLayout;
    general->addRow(u"使用者(&N)："_s, m_userName);
    auto* every = new QHBoxLayout;
    every->addWidget(m_scheduled);
    auto* minutesLabel = new QLabel(u"每隔(&M)"_s, this);
    minutesLabel->setBuddy(m_minutes);
    every->addSpacing(12);
    every->addWidget(minutesLabel);
    every->addWidget(m_minutes);
    every->addStretch(1);
    general->addRow(u"收取："_s, every);
    general->addRow(QString(), m_keepInTray);

    m_outcomes = listEditor(ChoiceList::Outcomes, u"已完成的结果"_s);
    m_reasons = listEditor(ChoiceList::RefusalReasons, u"已拒绝的原因"_s);
    QString problem;
    RequestWork work(m_archive);
    // Kept as loaded, so that save() can tell which list was changed.
    m_storedOutcomes = work.choices(ChoiceList::Outcomes, &problem);
    m_storedReasons = work.choices(ChoiceList::RefusalReasons, &problem);
    m_outcomes->model().setEntries(m_storedOutcomes);
    m_reasons->model().setEntries(m_storedReasons);
    auto* lists = new QHBoxLayout;
    const struct {
        PickListEditor* editor;
        QString label;
    } columns[] = {{m_outcomes, u"已完成的结果(&J)："_s}, {m_reasons, u"已拒绝的原因(&Y)："_s}};
    for (const auto& column : columns) {
        auto* box = new QVBoxLayout;
        auto* label = new QLabel(column.label, this);
        // A buddy lets the label's shortcut letter lead to the editor's entry field.
        label->setBuddy(column.editor->entryEdit());
        box->addWidget(label);
        box->addWidget(column.editor, 1);
        lists->addLayout(box);
    }
    auto* listsGroup =
        new QGroupBox(u"处理申请时选用的列表（存在档案里，共用这个档案的桌面都用它们）"_s, this);
    listsGroup->setLayout(lists);
    // A list the archive cannot keep is shown, not edited.
    const QString unwritable = problem.isEmpty() ? m_archive.readOnlyNote() : problem;
    auto* note = new QLabel(unwritable, this);
    note->setObjectName(u"listsNote"_s);
    note->setTextFormat(Qt::PlainText);
    note->setWordWrap(true);
    note->setVisible(!unwritable.isEmpty());
    // Both editors are switched off together; save() relies on that and asks only m_outcomes for
    // the two.
    if (!unwritable.isEmpty()) {
        m_outcomes->setEnabled(false);
        m_reasons->setEnabled(false);
    }

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(u"保存(&S)"_s);
    buttons->button(QDialogButtonBox::Ok)->setAccessibleName(u"保存桌面设置"_s);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(u"save"_s);
    buttons->button(QDialogButtonBox::Cancel)->setText(u"取消(&Q)"_s);
    buttons->button(QDialogButtonBox::Cancel)->setAccessibleName(u"取消"_s);
    // accept() is virtual, so the button arrives at this class's override and saves before
    // closing.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(general);
    layout->addWidget(listsGroup, 1);
    layout->addWidget(note);
    m_replies = new ReplySettingsGroup(this);
    layout->addWidget(m_replies);
    layout->addWidget(buttons);
    resize(680, 700);
}

// Creates an editor without entries; the constructor fills it once the archive has been read. The
// object name tells the two lists apart.
PickListEditor* DeskSettingsDialog::listEditor(ChoiceList list, const QString& title) {
    auto* editor = new PickListEditor(title, m_messageBoxes, this);
    editor->setObjectName(list == ChoiceList::Outcomes ? u"outcomes"_s : u"refusalReasons"_s);
    return editor;
}

// Checks both lists before writing anything, then stops at the first list that cannot be stored.
// The per-user settings are reached only when the lists went through, so a returned problem means
// none of those were written.
QString DeskSettingsDialog::save() {
    const QStringList outcomes = m_outcomes->model().entries();
    const QStringList reasons = m_reasons->model().entries();
    // Disabled lists may well be empty, for example when reading them failed; they must not block
    // saving the rest.
    if (m_outcomes->isEnabled() && (outcomes.isEmpty() || reasons.isEmpty()))
        return u"“已完成的结果”和“已拒绝的原因”都至少要有一项：改为已完成或已拒绝时要从中选一项。"_s;
    RequestWork work(m_archive);
    const struct {
        ChoiceList list;
        const QStringList& entries;
        // A reference to the member, so the assignment in the loop updates m_storedOutcomes or
        // m_storedReasons itself.
        QStringList& stored;
    } changes[] = {{ChoiceList::Outcomes, outcomes, m_storedOutcomes},
                   {ChoiceList::RefusalReasons, reasons, m_storedReasons}};
    for (const auto& change : changes) {
        if (!m_outcomes->isEnabled() || change.entries == change.stored)
            continue;
        if (const QString problem = work.setChoices(change.list, change.entries);
            !problem.isEmpty())
            return u"列表没有保存：%1"_s.arg(problem);
        // Remembered one list at a time: if the outcomes are stored and the reasons then fail, the
        // next attempt writes only the reasons, unless the outcomes were edited again.
        change.stored = change.entries;
    }
    DeskSettings::setUserName(m_userName->text());
    DeskSettings::setReadingSchedule({m_scheduled->isChecked(), m_minutes->value()});
    if (m_keepInTray->isEnabled())
        DeskSettings::setKeepsInTray(m_keepInTray->isChecked());
    m_replies->save();
    return {};
}

void DeskSettingsDialog::accept() {
    if (const QString problem = save(); !problem.isEmpty()) {
        m_messageBoxes.error(problem);
        return;
    }
    QDialog::accept();
}
