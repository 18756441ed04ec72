/*
 * Asks the maker for the details a change of requests needs, writes it, and settles clashes with
 * changes made elsewhere. The constructor builds input rows only for the parts set in the change
 * passed in, and the field pointers left null later tell change() which parts to leave alone. OK
 * runs accept(), which calls perform(); a caller may also call perform() directly when no row was
 * needed. perform() hands the filled-in change to RequestWork with the versions last seen, and on
 * a conflict shows conflictQuestion() before trying again. The outcome stays in m_result for the
 * caller.
 */
#include "desk/ProgressChangeDialog.h"

#include "desk/DateField.h"
#include "desk/DeskUser.h"
#include "settings/Clock.h"
#include "settings/OutsideText.h"
#include "ui/MessageBoxes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// A change asked again over another desk's at most this often: each time the other desk may
// have moved once more, and the maker is asked each time.
constexpr int mostTries = 3;

// The buddy lets the letter after & move the focus to the field, so Alt+K goes to the carrier.
QLabel* buddyLabel(const QString& text, QWidget* buddy, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setBuddy(buddy);
    return label;
}

QString dayText(const QDate& day) {
    return day.isValid() ? day.toString(Qt::ISODate) : u"无"_s;
}

// State, owner and follow-up day are named even when unset, while reason and shipment appear only
// when there is something in them.
QString storedText(const RequestProgress& stored) {
    QString text = u"状态 %1"_s.arg(stateText(stored.state));
    if (!stored.reason.isEmpty())
        text += u"（%1）"_s.arg(shownLine(stored.reason, 60));
    // Both values go into one arg() call, which fills the places in a single pass: an owner's name
    // containing “%2” stays as it is. Chained calls would replace it.
    text += u"，负责人 %1，下次跟进 %2"_s.arg(
        stored.owner.isEmpty() ? u"无"_s : shownLine(stored.owner, 40), dayText(stored.followUp));
    if (!stored.shipment.isEmpty())
        text += u"，"_s + shownLine(stored.shipment.text(), 120);
    return text;
}

// Lists only the parts the change sets. An optional without a value means “leave as it is” and is
// left out; one holding an empty owner or an invalid day means “clear it” and reads 无.
QString askedText(const ProgressChange& asked) {
    QStringList parts;
    if (asked.state) {
        QString state = u"状态 %1"_s.arg(stateText(*asked.state));
        // The reason is named only for a state that takes one, so a reason left in the change does
        // not show up beside another state.
        if (stateNeedsReason(*asked.state))
            state += u"（%1）"_s.arg(shownLine(asked.reason, 60));
        parts << state;
    }
    if (asked.owner)
        parts << u"负责人 %1"_s.arg(asked.owner->isEmpty() ? u"无"_s : shownLine(*asked.owner, 40));
    if (asked.followUp)
        parts << u"下次跟进 %1"_s.arg(dayText(*asked.followUp));
    if (asked.shipment)
        parts << shownLine(asked.shipment->text(), 120);
    return parts.join(u"，"_s);
}

} // namespace

QString conflictQuestion(const std::vector<ProgressConflict>& conflicts) {
    QStringList lines{u"另一处在您打开后修改了 %1 份申请："_s.arg(conflicts.size())};
    // A long list would size the box past the screen: the first few, then how many more.
    constexpr std::size_t shown = 5;
    for (std::size_t i = 0; i < conflicts.size() && i < shown; ++i) {
        const ProgressConflict& conflict = conflicts[i];
        // The empty strings become blank lines once joined, one before each request.
        lines << QString() << shownLine(conflict.stored.reference, 40)
              << u"现在是：%1"_s.arg(storedText(conflict.stored))
              << u"您要改为：%1"_s.arg(askedText(conflict.asked));
    }
    // With 7 conflicts the loop describes 5 and this line says 2 more.
    if (conflicts.size() > shown)
        lines << QString() << u"另有 %1 份"_s.arg(conflicts.size() - shown);
    lines << QString() << u"用您的修改覆盖吗？“是”按您的修改保存，“否”保留对方的修改。"_s;
    return lines.join(u'\n');
}

// The parameter `requests` has been moved from by the time the body runs, so the body reads
// m_requests. Each block that adds a field also sets m_asks; a state without shipment or reason
// sets only the title.
ProgressChangeDialog::ProgressChangeDialog(RequestWork& work, std::vector<SeenRequest> requests,
                                           const ProgressChange& asked, const QString& who,
                                           const Clock& clock, MessageBoxes& boxes, QWidget* parent)
    : QDialog(parent), m_work(work), m_requests(std::move(requests)), m_asked(asked), m_who(who),
      m_clock(clock), m_boxes(boxes) {
    setObjectName(u"progressChange"_s);
    auto* form = new QFormLayout;
    // What is stored of the first request is offered: a shipment set back and sent again keeps
    // what was typed.
    const std::optional<RequestProgress> first =
        m_requests.empty() ? std::nullopt : m_work.progress(m_requests.front().id);
    // Without a request, or when its progress can't be read, an empty record stands in, and the
    // offers below fall back to their defaults.
    const RequestProgress stored = first.value_or(RequestProgress{});
    QString title;
    if (asked.state) {
        title = u"设为%1"_s.arg(stateText(*asked.state));
        if (*asked.state == RequestState::Shipped) {
            // A shipment given with the change goes before the stored one; a missing day becomes
            // today by the dialog's clock.
            const Shipment shipment = asked.shipment.value_or(stored.shipment);
            m_carrier = new QLineEdit(shownLine(shipment.carrier, 100), this);
            m_carrier->setObjectName(u"carrier"_s);
            m_tracking = new QLineEdit(shownLine(shipment.trackingNumber, 100), this);
            m_tracking->setObjectName(u"trackingNumber"_s);
            m_shippedOn = new DateField(this);
            m_shippedOn->setObjectName(u"shippedOn"_s);
            m_shippedOn->setDate(shipment.shippedOn.isValid() ? shipment.shippedOn
                                                              : m_clock.now().date());
            m_quantity = new QLineEdit(shownLine(shipment.quantity, 100), this);
            m_quantity->setObjectName(u"quantity"_s);
            form->addRow(buddyLabel(u"快递公司(&K)："_s, m_carrier, this), m_carrier);
            form->addRow(buddyLabel(u"快递单号(&N)："_s, m_tracking, this), m_tracking);
            form->addRow(buddyLabel(u"寄出日期(&D)："_s, m_shippedOn, this), m_shippedOn);
            form->addRow(buddyLabel(u"寄出数量(&Q)："_s, m_quantity, this), m_quantity);
            m_asks = true;
        } else if (stateNeedsReason(*asked.state)) {
            const bool outcome = *asked.state == RequestState::Done;
            m_reason = new QComboBox(this);
            m_reason->setObjectName(u"reason"_s);
            // The width follows the minimum length below instead of the longest choice, so a long
            // entry in the maker's list can't stretch the dialog.
            m_reason->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
            m_reason->setMinimumContentsLength(16);
            QString problem;
            const QStringList choices = m_work.choices(
                outcome ? ChoiceList::Outcomes : ChoiceList::RefusalReasons, &problem);
            // The item shows a shortened line but carries the whole choice as its data. findData()
            // below and change() work on the data, so what is stored is never the shortened text.
            for (const QString& choice : choices)
                m_reason->addItem(shownLine(choice, 60), choice);
            // findData() gives -1 for a reason that is not in the list; qMax turns that into 0,
            // the first choice.
            m_reason->setCurrentIndex(qMax(0, m_reason->findData(asked.reason)));
            form->addRow(buddyLabel(outcome ? u"结果(&J)："_s : u"原因(&Y)："_s, m_reason, this),
                         m_reason);
            if (!problem.isEmpty())
                form->addRow(new QLabel(shownLine(problem, 200), this));
            m_asks = true;
        }
    }
    if (asked.owner) {
        title = u"负责人"_s;
        m_owner = new QComboBox(this);
        m_owner->setObjectName(u"owner"_s);
        m_owner->setEditable(true);
        m_owner->setInsertPolicy(QComboBox::NoInsert);
        m_owner->addItem(deskUserName());
        // The desk's own name is already the first item, so the stored owner is added only when it
        // is someone else.
        if (!stored.owner.isEmpty() && stored.owner != deskUserName())
            m_owner->addItem(shownLine(stored.owner, 40));
        // An empty owner in the change offers the desk's user, which makes taking a request over a
        // matter of pressing OK.
        m_owner->setCurrentText(asked.owner->isEmpty() ? deskUserName() : *asked.owner);
        form->addRow(buddyLabel(u"负责人(&W)："_s, m_owner, this), m_owner);
        form->addRow(new QLabel(u"清空则没有负责人。"_s, this));
        m_asks = true;
    }
    if (asked.followUp) {
        title = u"下次跟进"_s;
        m_followUp = new DateField(this);
        m_followUp->setObjectName(u"followUp"_s);
        // The day offered is the one asked for, else the stored one, else tomorrow: on the last
        // day of a month that is the first of the next.
        m_followUp->setDate(
            asked.followUp->isValid()
                ? *asked.followUp
                : (stored.followUp.isValid() ? stored.followUp : m_clock.now().date().addDays(1)));
        m_noFollowUp = new QCheckBox(u"不再跟进(&N)"_s, this);
        m_noFollowUp->setObjectName(u"noFollowUp"_s);
        // The day stays visible but locked while the box is ticked; change() then ignores it.
        connect(m_noFollowUp, &QCheckBox::toggled, m_followUp, &QWidget::setDisabled);
        form->addRow(buddyLabel(u"下次跟进(&D)："_s, m_followUp, this), m_followUp);
        form->addRow(m_noFollowUp);
        m_asks = true;
    }
    setWindowTitle(m_requests.size() > 1 ? u"%1（%2 份申请）"_s.arg(title).arg(m_requests.size())
                                         : title);

    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(u"确定"_s, QDialogButtonBox::AcceptRole)->setObjectName(u"ok"_s);
    buttons->addButton(u"取消"_s, QDialogButtonBox::RejectRole)->setObjectName(u"cancel"_s);
    connect(buttons, &QDialogButtonBox::accepted, this, &ProgressChangeDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

// Starts from the change passed in, so parts without a field go through untouched. A non-null
// pointer means the row was built; m_carrier stands for all four shipment fields, which are
// created together.
ProgressChange ProgressChangeDialog::change() const {
    ProgressChange change = m_asked;
    if (m_carrier)
        change.shipment = Shipment{m_carrier->text().trimmed(), m_tracking->text().trimmed(),
                                   m_shippedOn->date(), m_quantity->text().trimmed()};
    if (m_reason)
        change.reason = m_reason->currentData().toString();
    // An emptied field still sets the optional, to an empty string: that removes the owner,
    // whereas leaving the optional unset would keep the old one.
    if (m_owner)
        change.owner = m_owner->currentText().trimmed();
    // An invalid QDate stands for no follow-up at all.
    if (m_followUp)
        change.followUp = m_noFollowUp->isChecked() ? QDate() : m_followUp->date();
    return change;
}

void ProgressChangeDialog::accept() {
    // An empty list leaves the box without a current item, so its data reads as an empty string
    // and the dialog stays open.
    if (m_reason && m_reason->currentData().toString().isEmpty()) {
        m_boxes.error(u"请先选择一项。列表可以在设置里编辑。"_s);
        return;
    }
    // Also closes when conflicts remain, since the maker has already answered about them. An
    // Accepted dialog is therefore no proof that the change was written; the caller has to look at
    // result(). After a reported problem without conflicts it stays open for another attempt.
    if (perform() || !m_result.conflicts.empty())
        QDialog::accept();
}

// The fields are read once, so each try asks for the same change. The versions are updated in a
// copy: m_requests keeps those seen at the start, and a later press of OK begins from them again.
bool ProgressChangeDialog::perform() {
    const ProgressChange asked = change();
    std::vector<SeenRequest> seen = m_requests;
    for (int tries = 0; tries < mostTries; ++tries) {
        m_result = m_work.change(seen, asked, m_who, m_clock.now().toUTC());
        if (!m_result.problem.isEmpty()) {
            m_boxes.error(u"没有修改：%1"_s.arg(m_result.problem));
            return false;
        }
        if (m_result.conflicts.empty())
            return true;
        // A “no” leaves the conflicts in m_result, where accept() and the caller find them.
        if (!m_boxes.question(conflictQuestion(m_result.conflicts)))
            return false;
        // Over theirs: the versions the other desk left.
        for (const ProgressConflict& conflict : m_result.conflicts) {
            // If version 3 was seen and the other desk left 5, the next try passes 5 for that
            // request. Requests without a conflict keep the version they had.
            for (SeenRequest& request : seen) {
                if (request.id == conflict.id)
                    request.version = conflict.stored.version;
            }
        }
    }
    return false;
}
