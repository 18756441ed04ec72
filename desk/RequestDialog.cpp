#include "desk/RequestDialog.h"

#include "desk/FileChooser.h"
#include "maker/collect/ReplyLink.h"
#include "maker/collect/RequestReply.h"
#include "request/RequestMail.h"
#include "settings/OutsideText.h"
#include "ui/PlainMessageBox.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The window lays out what it holds at once: a memo of megabytes would freeze it. A request typed
// in the form is far shorter; each field shows at most this much, so that every field still
// shows, and the rest of a longer one is in the original mail.
constexpr qsizetype longestField = 20'000;

QString shownRequestText(ReceivedRequest request) {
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

const QString noRawMail = u"档案中没有这封邮件的原文（它是从邮件文件读入的）"_s;

QPushButton* actionButton(QDialogButtonBox* buttons, const QString& text, const QString& name,
                          const QString& spoken) {
    auto* button = buttons->addButton(text, QDialogButtonBox::ActionRole);
    button->setObjectName(name);
    button->setAccessibleName(spoken);
    return button;
}

} // namespace

RequestDialog::RequestDialog(const ReceivedRequest& request, std::function<QString()> rawMailFile,
                             QWidget* parent)
    : QDialog(parent), m_request(request), m_rawMailFile(std::move(rawMailFile)) {
    setObjectName(u"requestDialog"_s);
    setWindowTitle(
        u"申请 — %1"_s.arg(shownLine(request.texts.*requestField(u"companyName").text, 80)));
    resize(720, 640);

    auto* text = new QPlainTextEdit(shownRequestText(request), this);
    text->setObjectName(u"requestText"_s);
    text->setAccessibleName(u"申请全文"_s);
    text->setReadOnly(true);
    text->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    auto* reply = actionButton(buttons, u"回复(&R)"_s, u"reply"_s, u"用邮件程序回复"_s);
    // For web mail: each piece on its own, to paste where the web page wants it.
    auto* copy = actionButton(buttons, u"复制(&C)"_s, u"copy"_s, u"复制回信的地址、主题或正文"_s);
    auto* pieces = new QMenu(copy);
    pieces->setObjectName(u"copyMenu"_s);
    const ReplyAddress address = replyAddressOf(request.texts);
    const QString subject = replySubject(request.texts);
    const QString answer = replyText(request);
    auto copying = [](const QString& piece) {
        return [piece] {
            QGuiApplication::clipboard()->setText(piece);
        };
    };
    QAction* copyAddress = pieces->addAction(u"回复地址(&A)"_s, this, copying(address.address));
    copyAddress->setObjectName(u"copyAddress"_s);
    copyAddress->setEnabled(!address.address.isEmpty());
    pieces->addAction(u"主题(&S)"_s, this, copying(subject))->setObjectName(u"copySubject"_s);
    pieces->addAction(u"回信正文(&B)"_s, this, copying(answer))->setObjectName(u"copyAnswer"_s);
    copy->setMenu(pieces);
    auto* original = actionButton(buttons, u"打开原邮件(&O)"_s, u"openRawMail"_s, u"打开原邮件"_s);
    auto* saveOriginal =
        actionButton(buttons, u"原邮件另存为(&A)…"_s, u"saveRawMail"_s, u"原邮件另存为"_s);
    buttons->button(QDialogButtonBox::Close)->setText(u"关闭"_s);
    buttons->button(QDialogButtonBox::Close)->setAccessibleName(u"关闭"_s);

    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(reply, &QPushButton::clicked, this, &RequestDialog::reply);
    connect(original, &QPushButton::clicked, this, &RequestDialog::openRawMail);
    connect(saveOriginal, &QPushButton::clicked, this, &RequestDialog::chooseRawMailCopy);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addWidget(buttons);
    text->setFocus();
}

void RequestDialog::reply() {
    const QUrl link = replyLink(m_request);
    if (link.isEmpty())
        plainMessageBox(this, QMessageBox::Information, windowTitle(),
                        u"这份申请没有可回复的地址：“邮箱”和“企业邮箱”都不是一个邮件地址。"
                        "请用申请里的电话等方式联系客户。"_s);
    else if (!QDesktopServices::openUrl(link))
        plainMessageBox(this, QMessageBox::Warning, windowTitle(),
                        u"无法打开系统的邮件程序。用网页邮箱回复时，按“复制”取得回复地址、"
                        "主题和回信正文，粘贴到网页里。"_s);
}

void RequestDialog::openRawMail() {
    const QString file = m_rawMailFile();
    if (file.isEmpty()) {
        plainMessageBox(this, QMessageBox::Information, windowTitle(), noRawMail);
        return;
    }
    if (QDesktopServices::openUrl(QUrl::fromLocalFile(file)))
        return;
    if (plainMessageBox(this, QMessageBox::Question, windowTitle(),
                        u"无法用系统的邮件程序打开原邮件。把它另存为 .eml 文件吗？"_s,
                        QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes)
        chooseRawMailCopy();
}

void RequestDialog::chooseRawMailCopy() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString path = chooseSaveFile(
        this, u"原邮件另存为"_s, QDir(folder).filePath(u"样品申请-%1.eml"_s.arg(m_request.id)),
        u"邮件 (*.eml)"_s);
    if (path.isEmpty())
        return;
    if (const QString problem = saveRawMailAs(path); !problem.isEmpty())
        plainMessageBox(this, QMessageBox::Warning, windowTitle(), problem);
}

QString RequestDialog::saveRawMailAs(QString path) {
    // Always an .eml: a name typed without it never lands on the archive or another file type.
    if (!path.endsWith(u".eml"_s, Qt::CaseInsensitive))
        path += u".eml"_s;
    const QString source = m_rawMailFile();
    if (source.isEmpty())
        return noRawMail;
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return u"无法读取原邮件：%1"_s.arg(in.errorString());
    const QByteArray raw = in.readAll();
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(raw) != raw.size() || !out.commit())
        return u"无法写入 %1：%2"_s.arg(QDir::toNativeSeparators(path), out.errorString());
    return {};
}
