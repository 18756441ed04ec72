/*
 * Composes the request's text once, at construction, and hands a mail link or a file to the system
 * on a button press. The link is made up front because it decides whether 回复 can be pressed; the
 * mail file is asked for only on a click, so a dialog that is merely read writes none.
 */
#include "desk/RequestDialog.h"

#include "desk/ReplyLink.h"

#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

RequestDialog::RequestDialog(const RequestRow& request, std::function<QString()> rawMailFile,
                             QWidget* parent)
    : QDialog(parent) {
    setObjectName(u"requestDialog"_s);
    setWindowTitle(u"申请 — %1"_s.arg(request.texts.edt_Company));
    resize(720, 640);

    auto* text = new QPlainTextEdit(requestText(request), this);
    text->setObjectName(u"requestText"_s);
    text->setAccessibleName(u"申请全文"_s);
    text->setReadOnly(true);
    // Must follow setReadOnly, which sets these flags itself; the keyboard flag lets the text be
    // selected without a mouse.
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
            QMessageBox::warning(this, windowTitle(), u"无法打开系统的邮件程序"_s);
    });
    // The function is copied into the connection and called anew on each click, so whatever it
    // captured must live as long as the dialog. An empty path and a file the system cannot open
    // get different messages.
    connect(original, &QPushButton::clicked, this, [this, rawMailFile] {
        const QString file = rawMailFile();
        if (file.isEmpty())
            QMessageBox::information(this, windowTitle(),
                                     u"档案中没有这封邮件的原文（它是从邮件文件读入的）"_s);
        else if (!QDesktopServices::openUrl(QUrl::fromLocalFile(file)))
            QMessageBox::warning(this, windowTitle(), u"无法打开 %1"_s.arg(file));
    });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addWidget(buttons);
    // The keyboard starts in the text, ready to scroll, rather than on a button.
    text->setFocus();
}
