/*
 * Builds the read-only form of a request's fields once, then refills the same widgets for
 * whichever request is shown. The constructor picks a memo or a label for each field and stores it
 * in m_values under the field's index in requestFields. showTexts walks that table by the same
 * index, so the shared order is all that ties a text to its widget.
 */
#include "desk/RequestRecord.h"

#include "settings/OutsideText.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// A memo of megabytes would freeze the view: each memo shows at most this much (the rest is in
// the original mail), a one-line field less, since a label lays its text out whole.
constexpr qsizetype longestMemo = 20'000;
constexpr qsizetype longestLine = 2'000;

} // namespace

QLabel* outsideValueLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // With an ignored width the text's size hint cannot widen the form. A new policy starts
    // without height-for-width, which the layout needs to give wrapped text its full height.
    QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    label->setSizePolicy(policy);
    return label;
}

RequestRecord::RequestRecord(QWidget* parent) : QScrollArea(parent) {
    setObjectName(u"requestRecord"_s);
    setAccessibleName(u"申请表"_s);
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(this);
    auto* groups = new QVBoxLayout(content);
    for (const FieldGroup group : fieldGroups) {
        auto* box = new QGroupBox(fieldGroupTitle(group).toString(), content);
        box->setObjectName(u"group%1"_s.arg(int(group)));
        auto* fields = new QFormLayout(box);
        fields->setRowWrapPolicy(QFormLayout::WrapLongRows);
        // The whole table is scanned for each group, so i remains the index in requestFields and
        // not the position within the group.
        for (std::size_t i = 0; i < requestFields.size(); ++i) {
            const RequestField& field = requestFields[i];
            if (field.group != group)
                continue;
            const QString heading = field.heading.toString();
            QWidget* value;
            if (holdsLineBreaks(field)) {
                auto* memo = new QPlainTextEdit(box);
                memo->setReadOnly(true);
                memo->setTextInteractionFlags(Qt::TextSelectableByKeyboard |
                                              Qt::TextSelectableByMouse);
                memo->setTabChangesFocus(true);
                // Five lines of the memo's font plus 12 pixels, so 92 at a line spacing of 16;
                // longer text scrolls inside the memo.
                memo->setFixedHeight(memo->fontMetrics().lineSpacing() * 5 + 12);
                value = memo;
            } else {
                value = outsideValueLabel(box);
            }
            value->setObjectName(field.name.toString());
            value->setAccessibleName(heading);
            auto* caption = new QLabel(heading + u'：', box);
            caption->setTextFormat(Qt::PlainText);
            caption->setBuddy(value);
            fields->addRow(caption, value);
            m_values[i] = value;
        }
        groups->addWidget(box);
    }
    // Takes up the spare height, so the groups stay together at the top.
    groups->addStretch();
    setWidget(content);
}

void RequestRecord::showTexts(const RequestTexts& texts) {
    for (std::size_t i = 0; i < requestFields.size(); ++i) {
        const RequestField& field = requestFields[i];
        const QString& text = texts.*field.text;
        // The cast recovers the constructor's choice of widget; a null entry fails both casts and
        // is passed over.
        if (auto* memo = qobject_cast<QPlainTextEdit*>(m_values[i])) {
            QString shown = visibleControls(boundedText(text, longestMemo), LineBreaks::Kept);
            // Tests the uncut text: 20,000 characters get no notice, 20,001 do.
            if (text.size() > longestMemo)
                shown += u"\n\n（太长，只显示前 %1 个字符；全文见“打开原邮件”）"_s.arg(longestMemo);
            memo->setPlainText(shown);
        } else if (auto* label = qobject_cast<QLabel*>(m_values[i])) {
            label->setText(shownLine(text, longestLine));
        }
    }
}
