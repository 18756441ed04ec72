/*
 * Fills the maker's signature, the acknowledgement mail and the own mail domains from DeskSettings
 * into input fields, and writes them back when save() is called. Between the two, edits live only
 * in the widgets, so they are lost if the group goes away without save(). The two buttons open
 * modal dialogs of their own, which work beside these fields and not through save().
 */
#include "desk/ReplySettingsGroup.h"

#include "desk/DeskSettings.h"
#include "desk/ReplyAccountDialog.h"
#include "desk/ReplyTemplatesDialog.h"
#include "maker/archive/Acknowledgements.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

ReplySettingsGroup::ReplySettingsGroup(QWidget* parent)
    : QGroupBox(u"回复客户"_s, parent), m_signature(new QPlainTextEdit(this)),
      m_acknowledge(new QCheckBox(u"新申请到达时自动发送确认邮件(&K)"_s, this)),
      m_acknowledgementText(new QPlainTextEdit(this)), m_ownDomains(new QLineEdit(this)) {
    setObjectName(u"replySettings"_s);
    m_signature->setObjectName(u"signature"_s);
    m_signature->setAccessibleName(u"签名"_s);
    m_signature->setPlainText(DeskSettings::signature());
    m_signature->setTabChangesFocus(true);
    m_signature->setMaximumHeight(60);

    // The accessible names leave out the shortcut, so a screen reader reads the words without the
    // “(&K)”.
    const AcknowledgementSettings acknowledgement = DeskSettings::acknowledgement();
    m_acknowledge->setObjectName(u"acknowledge"_s);
    m_acknowledge->setAccessibleName(u"新申请到达时自动发送确认邮件"_s);
    m_acknowledge->setChecked(acknowledgement.on);
    m_acknowledgementText->setObjectName(u"acknowledgementText"_s);
    m_acknowledgementText->setAccessibleName(u"确认邮件的正文"_s);
    m_acknowledgementText->setPlainText(acknowledgement.text);
    m_acknowledgementText->setTabChangesFocus(true);
    m_acknowledgementText->setMaximumHeight(90);
    m_ownDomains->setObjectName(u"ownDomains"_s);
    m_ownDomains->setAccessibleName(u"本公司的邮件域名"_s);
    // Joined with a space, which is one of the separators save() splits at, so the domains come
    // back as the same list when nothing is edited.
    m_ownDomains->setText(DeskSettings::typedOwnDomains().join(u' '));
    m_ownDomains->setPlaceholderText(u"如 norvane.com，多个用空格分开"_s);
    // The daily limit is filled in from the constant, so the explanation follows when the limit is
    // changed.
    auto* rules = new QLabel(
        u"确认邮件含申请编号，每份申请只发一次，从打开这一项时起到达的申请才发；只发给申请中的一个"
        u"邮件地址（“邮箱”，否则“企业邮箱”），不发给“本公司域名”（用 QQ、163 "
        u"等公共邮箱时不要填它们的域名）和回复邮箱、申请邮箱本身，"
        u"同一地址一天最多 %1 封。发送失败时在下次收取后重试；它不算作与客户联系。"_s.arg(
            Acknowledgements::mostPerAddressPerDay),
        this);
    rules->setTextFormat(Qt::PlainText);
    rules->setWordWrap(true);

    auto* account = new QPushButton(u"回复邮箱(&E)…"_s, this);
    account->setObjectName(u"replyAccount"_s);
    auto* templates = new QPushButton(u"回复模板(&P)…"_s, this);
    templates->setObjectName(u"replyTemplates"_s);
    connect(account, &QPushButton::clicked, this, [this] {
        ReplyAccountDialog dialog(this);
        dialog.exec();
    });
    // The dialog stores the templates itself when it is accepted; leaving the settings without
    // save() does not take that back.
    connect(templates, &QPushButton::clicked, this, [this] {
        ReplyTemplatesDialog dialog(this);
        dialog.exec();
    });
    auto* row = new QHBoxLayout;
    row->addWidget(account);
    row->addWidget(templates);
    row->addStretch(1);

    auto* form = new QFormLayout(this);
    form->addRow(row);
    form->addRow(u"签名(&I)："_s, m_signature);
    form->addRow(m_acknowledge);
    form->addRow(u"确认邮件(&W)："_s, m_acknowledgementText);
    form->addRow(u"本公司域名(&D)："_s, m_ownDomains);
    form->addRow(rules);
}

// The domains may be separated by white space or by commas and semicolons, ASCII or full-width,
// and a run of them counts as one: “a，b; c” gives a, b and c. Empty parts are skipped, so an empty
// field gives an empty list and not one empty domain.
void ReplySettingsGroup::save() {
    DeskSettings::setSignature(m_signature->toPlainText());
    DeskSettings::setAcknowledgement(
        m_acknowledge->isChecked(), m_acknowledgementText->toPlainText(),
        m_ownDomains->text().split(QRegularExpression(u"[\\s,，;；]+"_s), Qt::SkipEmptyParts),
        QDateTime::currentDateTimeUtc());
}
