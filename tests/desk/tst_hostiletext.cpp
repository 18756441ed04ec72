// What a hostile mail or file brings, shown in every page and dialog of the desk: each text
// appears as it is (plain text, its control characters visible, a tooltip escaped and short),
// nothing it names is loaded, and no value of it sizes the window.

#include "DovecotServer.h"
#include "RequestMails.h"
#include "ScriptedSmtpServer.h"
#include "desk/ChangesQuestion.h"
#include "desk/DeploymentPage.h"
#include "desk/DeskWindow.h"
#include "desk/HandoutDialog.h"
#include "desk/PickListEditor.h"
#include "desk/RequestDialog.h"
#include "desk/RequestTableModel.h"
#include "desk/RequestsPage.h"
#include "form/MailboxLines.h"
#include "maker/archive/RequestArchive.h"
#include "maker/collect/MailboxFetch.h"
#include "maker/encipher/EncryptString.h"
#include "maker/mailbox/MailboxPassword.h"
#include "support/OwnUserFolders.h"
#include "support/RecordingMessageBoxes.h"
#include "ui/QtMessageBoxes.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

// Markup Qt would draw, a picture it would read until the desk aborted, ESC sequences that clear
// a screen and write the clipboard, and an override that turns the rest of a line around.
const QString picture = u"<img src=/dev/zero>"_s;
// Together with picture this makes 30 characters, few enough for a cell to show whole, so the
// tests compare cells with picture + bold exactly and tell the first request from the second by
// it.
const QString bold = u"<b>bold</b>"_s;
const QString clearScreen = u"\x1b[2J\x1b[H"_s;
// Ends in BEL (0x07). Shown by the rules, ESC reads as ␛ and BEL as ␇, which is what the
// deployment test looks for in the check's results.
const QString clipboard = u"\x1b]52;c;ZWNobyBoaQ==\x07"_s;
const QString override = u"\u202Etxt.exe"_s;
// A province as long as a mail may make it: it once made the page 2 555 pixels wide.
const QString longProvince = u"内蒙古"_s + QString(147, u'W');
// Pages are resized to this before they are shown. A layout whose minimum is larger pushes the
// window past it, and the width checks see that.
constexpr int screenWidth = 1366;

// Goes through the UTF-16 units and stops at the first one refused: below 0x20 except newline and
// tab, DEL and the C1 block (0x7F to 0x9F), the bidirectional embeddings and overrides, and the
// isolates. A carriage return counts, being 0x0D, so "a\r\nb" is refused where "a\nb" passes. The
// refused values all lie below the surrogates, so a character made of two units is not mistaken
// for one.
bool holdsControl(QStringView text) {
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u < 0x20 && u != u'\n' && u != u'\t') || (u >= 0x7F && u <= 0x9F) ||
            (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069))
            return true;
    }
    return false;
}

// Why a tooltip breaks the rules, or empty: markup Qt would obey, a raw control, a size that
// makes it a wall.
QString tooltipFault(const QString& tip) {
    // An escaped tooltip holds "&lt;img" and passes. The search is for the two tags the fixtures
    // carry, so a fixture with another tag needs its own test here.
    if (tip.contains(u"<img"_s) || tip.contains(u"<b>"_s))
        return u"markup"_s;
    if (holdsControl(tip))
        return u"control character"_s;
    // Ten newlines still pass, which is eleven lines; the message adds one to the count for that
    // reason. The first rule broken is the one returned, so a tip with markup is not measured.
    if (tip.size() > 2000 || tip.count(u'\n') > 10)
        return u"%1 characters, %2 lines"_s.arg(tip.size()).arg(tip.count(u'\n') + 1);
    return {};
}

// Every place below `root` (itself included) that shows text against the rules, one line each.
QStringList unsafeTexts(QWidget& root) {
    QStringList faults;
    // findChildren goes down through the whole tree but leaves out the root, whose own title and
    // tooltip count too: hence the prepend.
    QList<QWidget*> widgets = root.findChildren<QWidget*>();
    widgets.prepend(&root);
    for (QWidget* widget : std::as_const(widgets)) {
        const QString where =
            QString::fromLatin1(widget->metaObject()->className()) + u' ' + widget->objectName();
        if (const auto* label = qobject_cast<QLabel*>(widget)) {
            // PlainText labels may hold any markup, since Qt draws it literally. A label left on
            // AutoText is a fault only when Qt would guess its present text to be rich, so a
            // harmless text passes even there.
            if (label->textFormat() != Qt::PlainText && Qt::mightBeRichText(label->text()))
                faults << where + u": markup taken for markup"_s;
            if (holdsControl(label->text()))
                faults << where + u": control character"_s;
        }
        if (const QString fault = tooltipFault(widget->toolTip()); !fault.isEmpty())
            faults << where + u": tooltip, "_s + fault;
        if (holdsControl(widget->windowTitle()))
            faults << where + u": title with a control character"_s;
        if (const auto* combo = qobject_cast<QComboBox*>(widget)) {
            for (int i = 0; i < combo->count(); ++i) {
                if (holdsControl(combo->itemText(i)))
                    faults << where + u": item with a control character"_s;
                // An item's tooltip is kept in the model under its own role; the widget's
                // toolTip() above does not include it.
                const QString fault = tooltipFault(combo->itemData(i, Qt::ToolTipRole).toString());
                if (!fault.isEmpty())
                    faults << where + u": item's tooltip, "_s + fault;
            }
        }
        // A QListWidget is a QListView as well, so its rows are read again by the next block and
        // one bad row gives two lines.
        if (const auto* list = qobject_cast<QListWidget*>(widget)) {
            for (int i = 0; i < list->count(); ++i) {
                if (holdsControl(list->item(i)->text()))
                    faults << where + u": item with a control character"_s;
            }
        }
        // A view may have no model yet. Column 0 of the top-level rows is what is read.
        if (const auto* view = qobject_cast<QListView*>(widget); view && view->model()) {
            for (int i = 0; i < view->model()->rowCount(); ++i) {
                if (holdsControl(view->model()->index(i, 0).data().toString()))
                    faults << where + u": row with a control character"_s;
            }
        }
        if (const auto* edit = qobject_cast<QPlainTextEdit*>(widget);
            edit && holdsControl(edit->toPlainText()))
            faults << where + u": control character"_s;
    }
    return faults;
}

// What a rich-text tooltip says once Qt has read it.
QString tooltipRead(const QString& tip) {
    // Parsing undoes the escaping: "&lt;b&gt;" comes back as "<b>". Had a tag got through
    // unescaped, it would be gone from the plain text and the comparison with the original value
    // would fail.
    QTextDocument document;
    document.setHtml(tip);
    return document.toPlainText();
}

ArchiveMail requestMail(int n, const RequestTexts& texts) {
    ArchiveMail mail;
    ReceivedRequest& reading = mail.request;
    reading.kind = ReceivedRequest::Kind::Request;
    reading.messageId = u"<%1@hostile.example>"_s.arg(n);
    reading.sent = QDateTime(QDate(2026, 3, n), QTime(9, 0));
    reading.replyAddress = picture + u"@example.com"_s;
    reading.texts = texts;
    reading.origin = {u"maker@imap.example.com:993"_s, u"INBOX"_s, 1, quint32(n), {}};
    mail.raw = "Message-ID: " + reading.messageId.toLatin1() + "\r\n\r\nbody";
    // Taken from raw, so it follows the assignment above.
    mail.size = mail.raw.size();
    return mail;
}

// Whatever modal box opens next: recorded, then closed.
struct NextBox {
    // Create it before the call that opens the box. That call blocks in the box's own event loop,
    // and it is there that this timer fires, reads the box and closes it; without it the test
    // would hang.
    NextBox() {
        QObject::connect(&timer, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // Until a message box is up and visible the timer keeps polling, as its width means
            // little before that.
            if (!box || !box->isVisible())
                return;
            // One box is recorded for each NextBox. The values are copied before reject(), which
            // ends the box's loop and lets its owner destroy it.
            timer.stop();
            format = box->textFormat();
            text = box->text();
            faults = unsafeTexts(*box);
            width = box->width();
            box->reject();
        });
        timer.start(10);
    }
    QTimer timer;
    // Not PlainText, so a test whose box did not open fails at its comparison of the format.
    Qt::TextFormat format = Qt::AutoText;
    QString text;
    QStringList faults;
    int width = 0;
};

} // namespace

// The slots run in the order declared, and share one archive file. The page test counts exactly
// two rows, so it stands before the fetch test, which fetches on a page opened on that same
// archive.
class TestHostileText : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void requestsPageShowsTheArchiveAsText();
    void requestDialogShowsTheRequestAsText();
    void fetchStatusShowsTheMailAsText();
    void deploymentPageShowsTheFilesAsText();
    void messageBoxesShowTheirTextAsText();

private:
    QString path(const QString& name) const { return m_dir.filePath(name); }
    // The pages get a pointer to m_boxes, so they must not outlive the test object. The
    // mailbox.ini named here does not exist until the fetch test writes it.
    RequestsPageEnvironment environment() {
        return {&m_boxes, path(u"requests.sqlite"_s), path(u"mailbox.ini"_s)};
    }

    QTemporaryDir m_dir;
    RecordingMessageBoxes m_boxes;
};

// Fills the archive the later tests open again from its file. A check that fails here keeps Qt
// Test from running any of them.
void TestHostileText::initTestCase() {
    QVERIFY(m_dir.isValid());
    useOwnUserFolders(m_dir.path());
    useNoSessionBus(m_dir.path());

    RequestTexts first;
    first.edt_Company = picture + bold;
    first.edt_PrjectName = override;
    first.cbb_Region1 = longProvince;
    first.cbb_Model = clipboard + bold;
    // Ten megabytes of memo: it once froze the window in a 32 767-pixel tooltip.
    first.mmo_Brief = QString(10 * 1024 * 1024, u'x') + u"\r\n"_s + picture;
    first.mmo_OtherInfo = clearScreen + override + u"\r\n"_s + picture;
    RequestTexts second;
    second.edt_Company = clearScreen + u"公司"_s;
    second.cbb_Region1 = picture;
    // Longer than the 220 characters a cell may show, so the model has to shorten it.
    second.cbb_Model = QString(300, u'M');
    // 5000 lines, 20 000 characters: a tooltip that is cut by its characters alone could still be
    // a wall of lines.
    second.mmo_Brief = QString(u"一行\r\n"_s).repeated(5000);
    RequestArchive archive;
    QCOMPARE(archive.open(path(u"requests.sqlite"_s)), QString());
    QCOMPARE(archive.store({requestMail(1, first), requestMail(2, second)}).added, 2);
}

void TestHostileText::requestsPageShowsTheArchiveAsText() {
    RequestsPage page(environment());
    page.resize(screenWidth, 740);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    // The minimum is checked beside the width, as it is what would keep a user from making the
    // window narrower.
    QVERIFY2(page.width() <= screenWidth && page.minimumSizeHint().width() <= screenWidth,
             qPrintable(u"%1 pixels wide"_s.arg(page.width())));
    const QStringList faults = unsafeTexts(page);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));

    const RequestTableModel& model = *page.model();
    QCOMPARE(model.rowCount(), 2);
    for (int row = 0; row < model.rowCount(); ++row) {
        for (int column = 0; column < model.columnCount(); ++column) {
            const QModelIndex cell = model.index(row, column);
            const QString shown = cell.data(Qt::DisplayRole).toString();
            QVERIFY2(!holdsControl(shown) && shown.size() <= 220,
                     qPrintable(u"%1, %2: %3"_s.arg(row).arg(column).arg(shown.left(40))));
            const QString fault = tooltipFault(cell.data(Qt::ToolTipRole).toString());
            QVERIFY2(fault.isEmpty(), qPrintable(u"%1, %2: %3"_s.arg(row).arg(column).arg(fault)));
        }
    }
    // The first request's company reads literally, in its cell and in its tooltip.
    const int first = model.request(0).texts.edt_Company == picture + bold ? 0 : 1;
    // The column is found by its content, so the columns may be reordered; when nothing matches,
    // company ends at columnCount() and the next check fails.
    int company = 0;
    while (company < model.columnCount() &&
           model.index(first, company).data(Qt::DisplayRole).toString() != picture + bold)
        ++company;
    QVERIFY(company < model.columnCount());
    QCOMPARE(tooltipRead(model.index(first, company).data(Qt::ToolTipRole).toString()),
             picture + bold);

    // The filters' lists: each value elided to a width of its own, none widens its list.
    for (const QString& name : {u"province"_s, u"model"_s}) {
        auto* box = page.findChild<QComboBox*>(name);
        QVERIFY(box->sizeHint().width() < 400);
        // Measured with the box's own font, as the limit is in pixels: 150 characters of the long
        // province must be cut, the short picture must not.
        for (int i = 0; i < box->count(); ++i)
            QVERIFY2(box->fontMetrics().horizontalAdvance(box->itemText(i)) <= 260,
                     qPrintable(box->itemText(i)));
    }
    auto* province = page.findChild<QComboBox*>(u"province"_s);
    // The whole value stays in the item's data though its text is elided, which is what lets a
    // filter compare it. findData gives -1 when nothing is found, and index 0 is not accepted
    // either.
    const int longOne = province->findData(longProvince);
    QVERIFY(longOne > 0);
    QVERIFY(province->itemText(longOne).startsWith(u"内蒙古W"_s));
    QVERIFY(province->findData(picture) > 0);
    QCOMPARE(province->itemText(province->findData(picture)), picture);
}

void TestHostileText::requestDialogShowsTheRequestAsText() {
    RequestsPage page(environment());
    RequestArchive archive;
    QCOMPARE(archive.open(path(u"requests.sqlite"_s)), QString());
    // The page is not shown here; it serves to load the requests. The archive is declared outside
    // the loop because each dialog holds a pointer to it.
    for (int row = 0; row < page.model()->rowCount(); ++row) {
        RequestDialog dialog(page.model()->request(row), {.archive = &archive});
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QStringList faults = unsafeTexts(dialog);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
        QVERIFY(dialog.width() <= screenWidth);
        QVERIFY(dialog.windowTitle().size() < 100);
        const QString text = dialog.findChild<QPlainTextEdit*>(u"requestText"_s)->toPlainText();
        // The first memo alone has over ten million characters, so the dialog has to cut it. The
        // second's 20 000 fit.
        QVERIFY(text.size() < 110'000);
        const bool first = page.model()->request(row).texts.edt_Company == picture + bold;
        QVERIFY(text.contains(first ? picture + bold : u"␛[2J␛[H公司"_s));
    }
}

void TestHostileText::fetchStatusShowsTheMailAsText() {
    DovecotServer dovecot;
    const QString started = dovecot.start();
    QVERIFY2(started.isEmpty(), qPrintable(started));
    qputenv(mailboxPasswordVariable, DovecotServer::password.toUtf8());
    // A request whose charset is markup: it once crashed the desk through the status line.
    QByteArray mail = numberedRequestMail(1);
    const qsizetype charset = mail.indexOf("charset=");
    QVERIFY(charset > 0);
    const qsizetype end = mail.indexOf("\r\n", charset);
    // The rest of the header line goes with the old charset. The quotes are needed: the new value
    // has a space, "<" and "=", which a bare MIME parameter may not hold.
    mail.replace(charset, end - charset, "charset=\"" + picture.toLatin1() + "\"");
    QVERIFY(dovecot.addMail(mail));
    QFile ini(path(u"mailbox.ini"_s));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write(u"[Mailbox]\nhost=localhost\nport=%1\ntls=implicit\nuserName=%2\ncaFile=%3\n"_s
                  .arg(dovecot.implicitPort())
                  .arg(DovecotServer::userName, dovecot.caFile())
                  .toUtf8());
    // Closing writes the buffer out, before the page reads the file.
    ini.close();

    RequestsPage page(environment());
    page.resize(screenWidth, 740);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    // The spy is set before the click, so a fetch that ends at once is still counted.
    QSignalSpy finished(page.findChild<MailboxFetch*>(), &MailboxFetch::finished);
    QTest::mouseClick(page.findChild<QPushButton*>(u"fetch"_s), Qt::LeftButton);
    QVERIFY(finished.wait(60'000));
    auto* status = page.findChild<QLabel*>(u"status"_s);
    QCOMPARE(status->textFormat(), Qt::PlainText);
    QVERIFY2(status->text().contains(u"字符集 "_s + picture), qPrintable(status->text()));
    QTest::qWait(0); // the label lays its text out: a picture would be read now
    const QStringList faults = unsafeTexts(page);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    QVERIFY(page.width() <= screenWidth);
}

void TestHostileText::deploymentPageShowsTheFilesAsText() {
    const QString folder = path(u"deployment"_s);
    QVERIFY(QDir().mkpath(folder));
    QFile config(folder + u"/config.xml"_s);
    QVERIFY(config.open(QIODevice::WriteOnly));
    // An XML attribute may not hold a bare "<". Parsed, the value is the markup again, so the page
    // receives it as such.
    const QString escapedPicture = picture.toHtmlEscaped();
    config.write(uR"(<?xml version="1.0" encoding="UTF-8"?>
<SAMPLE>
	<COMBOBOXS>
		<CBB_MODEL items="%1|%2" />
		<CBB_PERSON items="国有企业" />
		<CBB_PURPOSE items="研发" />
		<CBB_DUTY items="工程师" />
		<CBB_REGION items="%3|%1">
			<PROVINCE parentText="%3" items="%2" />
		</CBB_REGION>
	</COMBOBOXS>
</SAMPLE>
)"_s.arg(escapedPicture, bold.toHtmlEscaped(), longProvince)
                     .toUtf8());
    config.close();
    // A server whose greeting writes the clipboard and clears the screen.
    ScriptedSmtpServer server;
    QVERIFY(server.listen());
    // 554 in a greeting refuses the session, so the check ends there and has the server's own
    // words to report.
    server.setReply(u"greeting"_s, "554 " + (clipboard + picture + clearScreen).toUtf8() + "\r\n");
    const QString key = u"k3y"_s;
    QFile ini(folder + u"/mail.ini"_s);
    QVERIFY(ini.open(QIODevice::WriteOnly));
    // The port is filled in first, the other four in one call, so a "%" followed by a digit in an
    // enciphered value is not taken for a place to fill. The key written is the one they were
    // enciphered with.
    ini.write((u"[MailSettings]\nhost=127.0.0.1\nport=%1\nuserName=%2\npassword=%3\n"
               "senderAddress=%4\nrecipientAddress=in@example.net\nkey=%5\ntls=none\n"
               "timeoutSeconds=20\n"_s)
                  .arg(server.port())
                  .arg(EncryptString(u"owner"_s, key, 0x21), EncryptString(u"pw"_s, key, 0x9A),
                       EncryptString(u"out@example.net"_s, key, 0x5C), key)
                  .toUtf8());
    ini.close();

    RecordingMessageBoxes boxes;
    // Answers at once, so a question about unsaved changes cannot stop the test. Like boxes, it is
    // declared before the window, and so outlives the page that points to it.
    struct : ChangesQuestion {
        Answer ask(const QString&) override { return Answer::Discard; }
    } question;
    DeskWindow window;
    auto* page =
        new DeploymentPage({&boxes, &question, u":/examples"_s, {}, linesCuttingMailbox}, &window);
    window.insertPage(-1, page);
    window.resize(screenWidth, 768);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(page->openFolder(folder));
    // The long province chosen: its cities' group is named after it.
    PickListEditor* provinces = window.findChild<PickListEditor*>(u"CBB_REGION"_s);
    QVERIFY(provinces);
    // Row 0 is the long province, the first of the region's items in the file above.
    provinces->view()->setCurrentIndex(provinces->model().index(0));
    QTest::qWait(0);
    QVERIFY2(window.width() <= screenWidth && window.minimumSizeHint().width() <= screenWidth,
             qPrintable(u"%1 pixels wide"_s.arg(window.width())));
    QStringList faults = unsafeTexts(window);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));

    QSignalSpy checked(page, &DeploymentPage::checkFinished);
    QTest::mouseClick(window.findChild<QPushButton*>(u"checkButton"_s), Qt::LeftButton);
    QVERIFY(checked.wait(60'000));
    faults = unsafeTexts(window);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    const QListWidget* results = window.findChild<QListWidget*>(u"checkResults"_s);
    QStringList lines;
    for (int i = 0; i < results->count(); ++i)
        lines << results->item(i)->text();
    // One unbroken run: the controls replaced by their pictures, the markup between them
    // unchanged.
    QVERIFY2(lines.join(u'\n').contains(u"␛]52;c;ZWNobyBoaQ==␇"_s + picture + u"␛[2J␛[H"_s),
             qPrintable(lines.join(u'\n')));
    QVERIFY(window.width() <= screenWidth);
}

void TestHostileText::messageBoxesShowTheirTextAsText() {
    // The desk's own boxes, with a quoted value of every kind and a hundred thousand characters.
    QtMessageBoxes boxes(DeskWindow::applicationTitle());
    {
        NextBox box;
        // Returns once NextBox has closed the box, so the checks below read what it recorded.
        boxes.error(u"无法读取 %1"_s.arg(picture + clearScreen + QString(100'000, u'x')));
        QCOMPARE(box.format, Qt::PlainText);
        QVERIFY2(box.faults.isEmpty(), qPrintable(box.faults.join(u'\n')));
        QVERIFY(box.text.startsWith(u"无法读取 "_s + picture + u"␛[2J␛[H"_s));
        // The hundred thousand characters are cut, while the check above holds that the beginning,
        // with the quoted value, is kept.
        QVERIFY(box.text.size() < 1000);
        QVERIFY(box.width <= screenWidth);
    }
    // A dialog's own: the hand-out's, quoting a certificate's name as typed.
    HandoutDialog dialog({u"/tmp/out"_s, picture + clipboard, {}, false, {}});
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    NextBox box;
    // The box opens inside accept(), as the dialog's refusal; the dialog itself is no QMessageBox,
    // so NextBox passes it over.
    dialog.accept();
    QCOMPARE(box.format, Qt::PlainText);
    QVERIFY2(box.faults.isEmpty(), qPrintable(box.faults.join(u'\n')));
    QVERIFY2(box.text.contains(picture + u"␛]52"_s), qPrintable(box.text));
}

// Creates the QApplication the widgets need. The class is declared in a .cpp, so its moc output
// has to be included after it.
QTEST_MAIN(TestHostileText)
#include "tst_hostiletext.moc"
