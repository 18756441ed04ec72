// The requests page's schedule: new requests read by themselves every few minutes, the notice of
// what came, and the desk's settings that set it.
#include "desk/DeskSettings.h"
#include "desk/DeskSettingsDialog.h"
#include "desk/RequestsPage.h"
#include "maker/collect/MailFileImportRun.h"

#include <QCheckBox>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTimer>

#include <limits>

using namespace Qt::StringLiterals;

namespace {

// Runs the unattended reading of the mailbox from one single-shot timer. armSchedule sets that
// timer from the timetable's next due time; when it fires, a reading starts or the timer is armed
// again. readingBegins stops the timer and scheduleHeardEnd arms it again, so the two belong
// around a reading, in that order. The check box and the settings dialog both change the saved
// schedule, and the timetable must have the new one before armSchedule asks it.
QString scheduleToolTip(const ReadingSchedule& schedule) {
    return u"每 %1 分钟自动收取一次新申请（在“桌面设置…”中修改间隔）；不询问密码"_s.arg(
        schedule.minutes);
}

} // namespace

QWidget* RequestsPage::makeScheduleControls() {
    auto* controls = new QWidget(this);
    m_autoFetch = new QCheckBox(u"自动收取(&X)"_s, controls);
    m_autoFetch->setObjectName(u"autoFetch"_s);
    m_autoFetch->setAccessibleName(u"自动收取"_s);
    m_autoFetch->setChecked(m_timetable.schedule().on);
    m_autoFetch->setToolTip(scheduleToolTip(m_timetable.schedule()));
    m_deskSettingsButton = new QPushButton(u"桌面设置(&G)…"_s, controls);
    m_deskSettingsButton->setObjectName(u"deskSettings"_s);
    m_deskSettingsButton->setAccessibleName(u"桌面设置"_s);
    auto* layout = new QHBoxLayout(controls);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_autoFetch);
    layout->addWidget(m_deskSettingsButton);

    m_scheduleTimer->setObjectName(u"readingSchedule"_s);
    m_scheduleTimer->setSingleShot(true);
    connect(m_scheduleTimer, &QTimer::timeout, this, [this] {
        // The timer may wake late (a computer asleep) or early (the clock set): the timetable
        // decides.
        if (m_timetable.isDue(QDateTime::currentDateTimeUtc()))
            fetchOnSchedule();
        else
            armSchedule();
    });
    // Connected after the setChecked above, so that showing the saved state does not run this
    // handler and save it back.
    connect(m_autoFetch, &QCheckBox::toggled, this, [this](bool on) {
        // Read afresh from the settings, so that switching on or off keeps the interval saved
        // last.
        ReadingSchedule schedule = DeskSettings::readingSchedule();
        schedule.on = on;
        DeskSettings::setReadingSchedule(schedule);
        m_timetable.setSchedule(schedule, QDateTime::currentDateTimeUtc());
        armSchedule();
        m_status->setText(on ? u"已打开自动收取：每 %1 分钟收取一次新申请"_s.arg(schedule.minutes)
                             : u"已关闭自动收取：按“收取新申请(F)”收取"_s);
    });
    connect(m_deskSettingsButton, &QPushButton::clicked, this, &RequestsPage::openDeskSettings);
    return controls;
}

void RequestsPage::armSchedule() {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const std::optional<QDateTime> due = m_timetable.nextDue(now);
    if (!due || !m_archive.isWritable()) {
        m_scheduleTimer->stop();
        return;
    }
    constexpr qint64 longest = std::numeric_limits<int>::max();
    // A due time already past gives 0 and fires at once; one five minutes ahead gives 300000 ms. A
    // wait too long for an int is cut to about 24 days, and the timeout then finds nothing due and
    // arms again.
    m_scheduleTimer->start(int(qBound(qint64(0), now.msecsTo(*due), longest)));
}

void RequestsPage::readingBegins() {
    // Taken before the reading stores mail; taken later, the mark would already include some of
    // what the reading brought.
    m_readingFrom = m_archive.lastStoredMailId();
    m_timetable.readingStarted();
    m_scheduleTimer->stop();
}

void RequestsPage::fetchOnSchedule() {
    // A reading or an import under way: its end counts the next interval.
    if (m_fetch->running() || m_import->running())
        return;
    if (!m_archive.isWritable() || m_environment.mailboxIniPath.isEmpty() ||
        !QFile::exists(m_environment.mailboxIniPath)) {
        // Nothing to read yet: the empty page says what to do first; try again later.
        m_timetable.readingEnded(QDateTime::currentDateTimeUtc(), false);
        // Retries while mailbox.ini is missing; for an archive that cannot be written, this stops
        // the timer instead.
        armSchedule();
        return;
    }
    if (startFetch(MailboxFetch::Asking::Never))
        m_status->setText(u"自动收取：正在连接邮箱…"_s);
}

bool RequestsPage::scheduleHeardEnd(bool scheduled, const MailboxCollection& collection,
                                    QString& text) {
    m_timetable.readingEnded(QDateTime::currentDateTimeUtc(), !scheduled);
    if (scheduled && collection.passwordMissing) {
        // Must come before armSchedule, which asks the timetable for the next due time.
        m_timetable.waitForMaker();
        m_status->setText(u"自动收取在等待：它不询问密码，而凭据管理器里没有可用的邮箱密码。请按"
                          u"“收取新申请(F)”收取一次；在“邮箱设置(O)…”中保存密码后，自动收取照常"
                          u"进行。"_s);
        m_status->setToolTip({});
        armSchedule();
        return true;
    }
    armSchedule();
    // The maker reads local time here, while the timetable reckons in UTC: at five past two in the
    // afternoon the text begins “自动收取（14:05）：”.
    if (scheduled)
        text = u"自动收取（%1）："_s.arg(QTime::currentTime().toString(u"HH:mm"_s)) + text;
    return false;
}

void RequestsPage::openDeskSettings() {
    DeskSettingsDialog dialog(m_archive, *m_environment.messageBoxes,
                              QSystemTrayIcon::isSystemTrayAvailable(), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const ReadingSchedule schedule = DeskSettings::readingSchedule();
    m_timetable.setSchedule(schedule, QDateTime::currentDateTimeUtc());
    {
        // Without the blocker, setChecked would run the toggled handler, which saves the schedule
        // once more and overwrites the status line. The tooltip and the timer are therefore
        // brought up to date here.
        const QSignalBlocker quiet(m_autoFetch);
        m_autoFetch->setChecked(schedule.on);
    }
    m_autoFetch->setToolTip(scheduleToolTip(schedule));
    armSchedule();
    Q_EMIT deskSettingsChanged();
}
