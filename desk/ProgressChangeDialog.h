#pragma once

#include "maker/archive/RequestWork.h"

#include <QDialog>
#include <QString>

#include <vector>

class Clock;
class DateField;
class MessageBoxes;
class QCheckBox;
class QComboBox;
class QLineEdit;

// Asks what a change of one or more requests needs and makes it: a state (已寄样: the shipment;
// 已完成: an outcome; 已拒绝: a reason, both from the maker's lists), an owner, or a follow-up day.
// The maker's choice comes in as `asked` (a state, an owner, a follow-up: the part set decides
// what is asked; its values are offered first). Use:
//
//     ProgressChangeDialog dialog(work, seen, asked, who, clock, boxes, parent);
//     if (!dialog.asks() ? dialog.perform() : dialog.exec() == QDialog::Accepted) …
//     dialog.result() // the requests as stored after it, or why not
//
// When another desk changed a request since it was seen, both are put to the maker: “是” writes
// the change over theirs (with their new version), “否” keeps theirs and writes nothing.
class ProgressChangeDialog final : public QDialog {
    Q_OBJECT

public:
    ProgressChangeDialog(RequestWork& work, std::vector<SeenRequest> requests,
                         const ProgressChange& asked, const QString& who, const Clock& clock,
                         MessageBoxes& boxes, QWidget* parent = nullptr);

    // False when the change needs nothing more (新申请, 已联系): perform() it without showing.
    bool asks() const { return m_asks; }
    // Makes the change as filled in; true when it was written. A refusal is said to the maker.
    bool perform();
    const ChangeResult& result() const { return m_result; }
    // The change as filled in now.
    ProgressChange change() const;

    void accept() override;

private:
    RequestWork& m_work;
    std::vector<SeenRequest> m_requests;
    ProgressChange m_asked;
    QString m_who;
    const Clock& m_clock;
    MessageBoxes& m_boxes;
    ChangeResult m_result;
    bool m_asks = false;
    QLineEdit* m_carrier = nullptr;
    QLineEdit* m_tracking = nullptr;
    DateField* m_shippedOn = nullptr;
    QLineEdit* m_quantity = nullptr;
    QComboBox* m_reason = nullptr;
    QComboBox* m_owner = nullptr;
    DateField* m_followUp = nullptr;
    QCheckBox* m_noFollowUp = nullptr;
};

// What the maker is asked when another desk changed these requests: for each, what is stored
// now and what was asked, then the choice.
QString conflictQuestion(const std::vector<ProgressConflict>& conflicts);
