#include "desk/RequestDialog.h"

#include "desk/ReplyLink.h"
#include "form/PlainMessageBox.h"
#include "request/RequestMail.h"
#include "settings/OutsideText.h"

#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The window lays out what it holds at once: a memo of megabytes would freeze it. A request typed
// in the form is far shorter; each field shows at most this much, so that every field still
// shows, and the rest of a longer one is in the original mail.
constexpr qsizetype longestField = 20'000;

QString shownRequestText(RequestRow request) {
    bool cut = false;
    for (const RequestField& field : requestFields) {
        QString& text = request.texts.*field.text;
        if (text.size() > longestField) {
            text = boundedText(text, longestField);
            cut = true;
        }
    }
    QString shown = visibleControls(requestText(request), LineBreaks::Kept);
    if (cut)
        shown += u"\n\n（有的栏太长，只显示前 %1 个字符；全文见“打开原邮件”）"_s.arg(longestField);
    return shown;
}

} // namespace

RequestDialog::RequestDialog(const RequestRow& request, std::function<QString()> rawMailFile,
                             QWidget* parent)
    : QDialog(parent) {
    setObjectName(u"requestDialog"_s);
    setWindowTitle(u"申请 — %1"_s.arg(shownLine(request.texts.edt_Company, 80)));
    resize(720, 640);

    auto* text = new QPlainTextEdit(shownRequestText(request), this);
    text->setObjectName(u"requestText"_s);
    text->setAccessibleName(u"申请全文"_s);
    text->setReadOnly(true);
    text->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    auto* reply = buttons->addButton(u"回复(&R)"_s, QDialogButtonBox::ActionRole);
    reply->setObjectName(u"reply"_s);
    reply->setAccessibleName(u"用邮件程序回复"_s);
    const QUrl link = replyLink(request);
    reply->setEnabled(!link.isEmpty());
    auto* original = buttons->addButton(u"打开原邮件(&O)"_s, QDialogButtonBox::ActionRole);
    original->setObjectName(u"openRawMail"_s);
    original->setAccessibleName(u"打开原邮件"_s);
    buttons->button(QDialogButtonBox::Close)->setText(u"关闭"_s);
    buttons->button(QDialogButtonBox::Close)->setAccessibleName(u"关闭"_s);

    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(reply, &QPushButton::clicked, this, [this, link] {
        if (!QDesktopServices::openUrl(link))
            plainMessageBox(this, QMessageBox::Warning, windowTitle(), u"无法打开系统的邮件程序"_s);
    });
    connect(original, &QPushButton::clicked, this, [this, rawMailFile] {
        const QString file = rawMailFile();
        if (file.isEmpty())
            plainMessageBox(this, QMessageBox::Information, windowTitle(),
                            u"档案中没有这封邮件的原文（它是从邮件文件读入的）"_s);
        else if (!QDesktopServices::openUrl(QUrl::fromLocalFile(file)))
            plainMessageBox(this, QMessageBox::Warning, windowTitle(), u"无法打开 %1"_s.arg(file));
    });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addWidget(buttons);
    text->setFocus();
}
