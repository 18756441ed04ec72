#include "desk/RequestsPage.h"

#include "desk/FileChooser.h"
#include "desk/MailboxFetch.h"
#include "desk/MailboxPasswordDialog.h"
#include "desk/MailboxSettingsDialog.h"
#include "desk/RequestDialog.h"
#include "desk/RequestTableModel.h"
#include "form/MessageBoxes.h"
#include "maker/collect/OutputRefusal.h"
#include "maker/collect/RequestTable.h"
#include "settings/OutsideText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Typing pauses this long before the table narrows: one query per pause, not per letter.
constexpr int typingPauseMs = 150;

QLabel* buddyLabel(const QString& text, QWidget* buddy, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setBuddy(buddy);
    return label;
}

// Keeps the choice when the values are read again, if it is still among them.
void fillChoices(QComboBox* box, const QString& all, const QStringList& values) {
    const QString chosen = box->currentData().toString();
    const QSignalBlocker quiet(box);
    box->clear();
    box->addItem(all, QString());
    for (const QString& value : values)
        box->addItem(value, value);
    box->setCurrentIndex(qMax(0, box->findData(chosen)));
}

} // namespace

RequestsPage::RequestsPage(const RequestsPageEnvironment& environment, QWidget* parent)
    : DeskPage(parent), m_environment(environment), m_fetch(new MailboxFetch(this)),
      m_typing(new QTimer(this)), m_search(new QLineEdit(this)),
      m_byDate(new QCheckBox(u"日期从(&A)"_s, this)), m_from(new DateField(this)),
      m_to(new DateField(this)), m_province(new QComboBox(this)),
      m_modelChoice(new QComboBox(this)), m_count(new QLabel(this)), m_table(new QTableView(this)),
      m_fetchButton(new QPushButton(u"收取新申请(&F)"_s, this)),
      m_cancelButton(new QPushButton(u"取消收取(&C)"_s, this)), m_progress(new QProgressBar(this)),
      m_exportButton(new QPushButton(u"导出表格(&E)…"_s, this)),
      m_settingsButton(new QPushButton(u"邮箱设置(&O)…"_s, this)), m_status(new QLabel(this)) {
    setObjectName(u"requestsPage"_s);
    const QString opened = m_archive.open(environment.archivePath);
    m_model = std::make_unique<RequestTableModel>(m_archive);

    m_search->setObjectName(u"search"_s);
    m_search->setAccessibleName(u"搜索"_s);
    m_search->setPlaceholderText(u"在所有列中查找，空格分隔多个词"_s);
    m_search->setClearButtonEnabled(true);
    m_byDate->setObjectName(u"byDate"_s);
    m_byDate->setAccessibleName(u"按日期筛选"_s);
    const QDate today = QDate::currentDate();
    for (DateField* edit : {m_from, m_to}) {
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(u"yyyy-MM-dd"_s);
        edit->setDate(edit == m_from ? today.addMonths(-1) : today);
        edit->setEnabled(false);
    }
    m_from->setObjectName(u"fromDate"_s);
    m_from->setAccessibleName(u"起始日期"_s);
    m_to->setObjectName(u"toDate"_s);
    m_to->setAccessibleName(u"截止日期"_s);
    m_province->setObjectName(u"province"_s);
    m_province->setAccessibleName(u"省份"_s);
    m_modelChoice->setObjectName(u"model"_s);
    m_modelChoice->setAccessibleName(u"型号"_s);
    m_count->setObjectName(u"count"_s);
    m_count->setAccessibleName(u"显示的申请数"_s);

    m_table->setObjectName(u"requests"_s);
    m_table->setAccessibleName(u"申请列表"_s);
    m_table->setModel(m_model.get());
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setWordWrap(false);
    m_table->setAlternatingRowColors(true);
    m_table->verticalHeader()->setVisible(false);
    // Fixed row heights and column widths: the view never measures the rows it has not shown.
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    m_table->horizontalHeader()->setDefaultSectionSize(120);
    m_table->horizontalHeader()->resizeSection(0, 150);
    m_table->horizontalHeader()->resizeSection(1, 200);

    m_fetchButton->setObjectName(u"fetch"_s);
    m_fetchButton->setAccessibleName(u"收取新申请"_s);
    m_cancelButton->setObjectName(u"cancelFetch"_s);
    m_cancelButton->setAccessibleName(u"取消收取"_s);
    m_cancelButton->setVisible(false);
    m_progress->setObjectName(u"fetchProgress"_s);
    m_progress->setAccessibleName(u"收取进度"_s);
    m_progress->setVisible(false);
    m_progress->setFormat(u"%v / %m 封"_s);
    m_exportButton->setObjectName(u"export"_s);
    m_exportButton->setAccessibleName(u"导出表格"_s);
    m_settingsButton->setObjectName(u"mailboxSettings"_s);
    m_settingsButton->setAccessibleName(u"邮箱设置"_s);
    m_status->setObjectName(u"status"_s);
    m_status->setAccessibleName(u"状态"_s);
    m_status->setWordWrap(true);
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* filters = new QHBoxLayout;
    filters->addWidget(buddyLabel(u"搜索(&S)："_s, m_search, this));
    filters->addWidget(m_search, 3);
    filters->addSpacing(8);
    filters->addWidget(m_byDate);
    filters->addWidget(m_from);
    filters->addWidget(new QLabel(u"至"_s, this));
    filters->addWidget(m_to);
    filters->addSpacing(8);
    filters->addWidget(buddyLabel(u"省份(&P)："_s, m_province, this));
    filters->addWidget(m_province, 1);
    filters->addWidget(buddyLabel(u"型号(&M)："_s, m_modelChoice, this));
    filters->addWidget(m_modelChoice, 1);

    auto* actions = new QHBoxLayout;
    actions->addWidget(m_fetchButton);
    actions->addWidget(m_progress, 1);
    actions->addWidget(m_cancelButton);
    actions->addWidget(m_status, 2);
    actions->addWidget(m_count);
    actions->addWidget(m_exportButton);
    actions->addWidget(m_settingsButton);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addWidget(m_table, 1);
    layout->addLayout(actions);
    const QList<QWidget*> order{m_search,       m_byDate,       m_from,          m_to,
                                m_province,     m_modelChoice,  m_table,         m_fetchButton,
                                m_cancelButton, m_exportButton, m_settingsButton};
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order.at(i - 1), order.at(i));

    m_typing->setSingleShot(true);
    m_typing->setInterval(typingPauseMs);
    connect(m_search, &QLineEdit::textChanged, m_typing, qOverload<>(&QTimer::start));
    connect(m_typing, &QTimer::timeout, this, &RequestsPage::applyFilter);
    connect(m_byDate, &QCheckBox::toggled, this, [this](bool on) {
        m_from->setEnabled(on);
        m_to->setEnabled(on);
        applyFilter();
    });
    connect(m_from, &DateField::dateChanged, this, &RequestsPage::applyFilter);
    connect(m_to, &DateField::dateChanged, this, &RequestsPage::applyFilter);
    connect(m_province, &QComboBox::currentIndexChanged, this, &RequestsPage::applyFilter);
    connect(m_modelChoice, &QComboBox::currentIndexChanged, this, &RequestsPage::applyFilter);
    connect(m_model.get(), &RequestTableModel::matchingChanged, this, &RequestsPage::showCount);
    connect(m_table, &QTableView::activated, this,
            [this](const QModelIndex& index) { openRequest(index.row()); });
    connect(m_fetchButton, &QPushButton::clicked, this, &RequestsPage::fetchNewRequests);
    connect(m_cancelButton, &QPushButton::clicked, this, [this] {
        if (m_passwordQuestion)
            m_passwordQuestion->close();
        m_fetch->cancel();
        m_cancelButton->setEnabled(false);
        m_status->setText(u"正在停止：存好当前这批邮件后停止…"_s);
    });
    connect(m_fetch, &MailboxFetch::progress, this, [this](qint64 fetched, qint64 total) {
        m_progress->setMaximum(int(total));
        m_progress->setValue(int(fetched));
    });
    connect(m_fetch, &MailboxFetch::finished, this, &RequestsPage::fetchFinished);
    connect(m_fetch, &MailboxFetch::passwordWanted, this, &RequestsPage::askPassword);
    connect(m_exportButton, &QPushButton::clicked, this, &RequestsPage::exportTable);
    connect(m_settingsButton, &QPushButton::clicked, this, &RequestsPage::editMailboxSettings);

    refreshPickLists();
    showCount();
    if (!opened.isEmpty()) {
        m_status->setText(opened);
        m_fetchButton->setEnabled(false);
        m_exportButton->setEnabled(false);
    }
}

RequestsPage::~RequestsPage() = default;

QString RequestsPage::title() const {
    return u"申请(&R)"_s;
}

bool RequestsPage::mayClose() {
    // Closing during a reading stops it after the current batch (MailboxFetch's destructor);
    // what was stored stays, and the next reading goes on from there.
    return true;
}

void RequestsPage::applyFilter() {
    RequestFilter filter;
    filter.search = m_search->text();
    if (m_byDate->isChecked()) {
        filter.from = m_from->date();
        filter.to = m_to->date();
    }
    filter.province = m_province->currentData().toString();
    filter.model = m_modelChoice->currentData().toString();
    if (filter == m_model->filter())
        return;
    m_model->setFilter(filter);
    showCount();
}

void RequestsPage::refreshPickLists() {
    fillChoices(m_province, u"全部省份"_s, m_archive.requestValues(u"cbb_Region1"));
    fillChoices(m_modelChoice, u"全部型号"_s, m_archive.requestValues(u"cbb_Model"));
}

void RequestsPage::showCount() {
    const qint64 matching = m_model->matching();
    m_count->setText(matching == RequestTableModel::unknownCount
                         ? u"正在计数…"_s
                         : u"显示 %1 份申请"_s.arg(matching));
    if (!m_model->problem().isEmpty())
        m_status->setText(m_model->problem());
}

void RequestsPage::openRequest(int row) {
    if (row < 0 || row >= m_model->rowCount())
        return;
    const RequestRow request = m_model->request(row);
    m_model->markSeen(row);
    RequestDialog dialog(
        request, [this, id = request.id] { return rawMailFile(id); }, this);
    dialog.exec();
}

QString RequestsPage::rawMailFile(qint64 id) {
    const QByteArray raw = m_archive.rawMail(id);
    if (raw.isEmpty())
        return {};
    // One folder for the session: the mail program may read the file after the dialog closed.
    if (!m_rawMails)
        m_rawMails = std::make_unique<QTemporaryDir>();
    if (!m_rawMails->isValid())
        return {};
    QFile file(m_rawMails->filePath(u"申请-%1.eml"_s.arg(id)));
    if (!file.open(QIODevice::WriteOnly) || file.write(raw) != raw.size())
        return {};
    return file.fileName();
}

QString RequestsPage::exportTo(const QString& path, qint64* written) {
    if (const QString refused = outputRefusal(path, {m_environment.archivePath});
        !refused.isEmpty())
        return refused;
    QString problem;
    std::vector<CollectedRequest> rows;
    for (const RequestRow& row : m_archive.requestRows(m_model->filter(), nullptr, -1, &problem))
        rows.push_back({row.sent, row.replyAddress, {}, row.texts, {}});
    if (!problem.isEmpty())
        return problem;
    if (written)
        *written = qint64(rows.size());
    if (path.endsWith(u".xlsx"_s, Qt::CaseInsensitive)) {
        QStringList notes;
        if (const QString failure = writeXlsx(path, rows, notes); !failure.isEmpty())
            return failure;
        if (!notes.isEmpty())
            m_status->setText(u"⚠ "_s + notes.join(u"\n⚠ "_s));
        return {};
    }
    return writeCsv(path, rows);
}

void RequestsPage::exportTable() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QString path = chooseSaveFile(this, u"导出表格"_s, QDir(folder).filePath(u"样品申请.xlsx"_s),
                                  u"Excel 工作簿 (*.xlsx);;CSV 文件 (*.csv)"_s);
    if (path.isEmpty())
        return;
    if (!path.endsWith(u".xlsx"_s, Qt::CaseInsensitive) &&
        !path.endsWith(u".csv"_s, Qt::CaseInsensitive))
        path += u".xlsx"_s;
    qint64 written = 0;
    if (const QString problem = exportTo(path, &written); !problem.isEmpty()) {
        m_environment.messageBoxes->error(problem);
        return;
    }
    const auto answer = QMessageBox::question(
        this, u"导出表格"_s,
        u"已写入 %1（%2 份申请）。\n现在用表格程序打开吗？"_s.arg(QDir::toNativeSeparators(path))
            .arg(written));
    if (answer == QMessageBox::Yes && !QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        m_environment.messageBoxes->error(u"无法用系统的表格程序打开 %1"_s.arg(path));
}

void RequestsPage::editMailboxSettings() {
    MailboxSettingsDialog dialog(m_environment.mailboxIniPath, this);
    dialog.setAskEachTime(m_fetch->asksEachTime());
    if (dialog.exec() == QDialog::Accepted)
        m_fetch->setAskEachTime(dialog.askEachTime());
}

void RequestsPage::askPassword(const QString& account, const QString& why) {
    auto* question = new MailboxPasswordDialog(account, why, this);
    m_passwordQuestion = question;
    connect(question, &QDialog::accepted, this, [this, question] {
        m_status->setText(u"正在连接邮箱…"_s);
        m_fetch->givePassword(question->takePassword());
    });
    // Closed without a password, by its own button or by 取消收取.
    connect(question, &QDialog::rejected, m_fetch, &MailboxFetch::cancel);
    m_status->setText(u"请输入邮箱 %1 的密码"_s.arg(outsideText(account)));
    question->open();
}

void RequestsPage::fetchNewRequests() {
    if (m_environment.mailboxIniPath.isEmpty() || !QFile::exists(m_environment.mailboxIniPath)) {
        m_status->setText(u"还没有邮箱设置：请先填写“邮箱设置…”"_s);
        editMailboxSettings();
        return;
    }
    if (!m_fetch->start(m_environment.mailboxIniPath, m_environment.archivePath))
        return;
    m_fetchButton->setEnabled(false);
    m_cancelButton->setEnabled(true);
    m_cancelButton->setVisible(true);
    m_progress->setRange(0, 0); // busy until the folder's size is known
    m_progress->setVisible(true);
    m_status->setText(u"正在连接邮箱…"_s);
}

void RequestsPage::fetchFinished(const MailboxCollection& collection, const QString& problem) {
    if (m_passwordQuestion)
        m_passwordQuestion->close();
    m_fetchButton->setEnabled(true);
    m_cancelButton->setVisible(false);
    m_progress->setVisible(false);
    m_model->reload();
    showCount();
    refreshPickLists();
    if (!problem.isEmpty()) {
        m_status->setText(problem);
        return;
    }
    const SyncOutcome& outcome = collection.outcome;
    QString text =
        u"收取了 %1 封邮件，新申请 %2 份"_s.arg(outcome.fetched).arg(outcome.newRequests);
    if (outcome.cancelled)
        text += u"；已取消，其余邮件下次收取"_s;
    if (!collection.failure.isEmpty())
        text += u"；未完成：%1（已取得的邮件已保存）"_s.arg(collection.failure);
    if (!outcome.archiveProblem.isEmpty())
        text += u"；"_s + outcome.archiveProblem;
    if (!outcome.problems.isEmpty())
        text +=
            u"；%1 封邮件无法读取：%2"_s.arg(outcome.problems.size()).arg(outcome.problems.first());
    m_status->setText(text);
}
