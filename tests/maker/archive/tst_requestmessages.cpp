// The mails joined to requests: recorded once per Message-ID, the first answer of ours as the
// first contact, the customers' answers kept unseen until opened, the batches of the mailboxes
// joined as they are stored, and the upgrades that bring older archives to the table.

#include "ArchiveRequests.h"
#include "maker/archive/RequestMessages.h"
#include "maker/archive/RequestWork.h"
#include "support/ArchiveSql.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

class TestRequestMessages : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void firstAnswerIsTheFirstContact();
    void customersAnswerWaitsUnseen();
    void batchesJoinWhatAnswers();
    void upgradeKeepsEveryRow_data();
    void upgradeKeepsEveryRow();

private:
    QString path(const QString& name) const { return m_dir->filePath(name); }
    std::unique_ptr<QTemporaryDir> m_dir;
};

namespace {

const QDateTime monday(QDate(2027, 1, 4), QTime(9, 0), Qt::UTC);

JoinedMessage ours(qint64 request, const QString& id, const QDateTime& at) {
    JoinedMessage message;
    message.request = request;
    message.messageId = id;
    message.direction = JoinedMessage::Direction::Ours;
    message.source = JoinedMessage::Source::Desk;
    message.at = at;
    message.subject = u"回复：样品申请-星河电子-王工"_s;
    message.text = u"王工您好，样品已安排。"_s;
    return message;
}

// A mail the reading found not to be a request, with what may join it.
ArchiveMail answering(quint32 uid, ReceivedRequest::Kind kind, const ThreadHeaders& headers) {
    ArchiveMail mail;
    mail.request.kind = kind;
    mail.request.messageId = headers.messageId;
    mail.request.arrived = monday.addSecs(uid * 60);
    mail.request.origin = {u"maker@imap.example.com:993"_s, u"INBOX"_s, 7, uid, {}};
    auto answer = std::make_shared<AnsweringMail>();
    answer->headers = headers;
    answer->date = monday.addSecs(uid * 60 - 5);
    answer->from = u"wang@example.com"_s;
    answer->text = u"谢谢，收到。"_s;
    answer->attachments = {{u"规格书.pdf"_s, 12345}};
    mail.request.answer = answer;
    mail.raw = "answer " + QByteArray::number(uid);
    mail.size = mail.raw.size();
    return mail;
}

} // namespace

void TestRequestMessages::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

// The desk's reply, then the same mail found in the Sent folder: one reply; the first of ours
// stops the clock at its time and takes 新申请 to 已联系, a later one changes nothing more.
void TestRequestMessages::firstAnswerIsTheFirstContact() {
    RequestArchive archive;
    QCOMPARE(archive.open(path(u"a.sqlite"_s)), QString());
    const std::vector<qint64> ids = storeRequests(archive, {{}, {}});
    QCOMPARE(ids.size(), std::size_t(2));
    RequestMessages messages(archive);
    RequestWork work(archive);

    const RequestMessages::RecordResult sent =
        messages.record(ours(ids[0], u"<r1@maker>"_s, monday), u"张三"_s);
    QCOMPARE(sent.problem, QString());
    QVERIFY(sent.added);
    QVERIFY(sent.firstContact);
    JoinedMessage again = ours(ids[0], u"r1@maker"_s, monday.addSecs(30));
    again.source = JoinedMessage::Source::SentFolder;
    const RequestMessages::RecordResult found = messages.record(again, u"发件箱"_s);
    QCOMPARE(found.problem, QString());
    QVERIFY(!found.added);
    QVERIFY(
        !messages.record(ours(ids[0], u"r2@maker"_s, monday.addDays(1)), u"张三"_s).firstContact);

    const std::vector<JoinedMessage> joined = messages.forRequest(ids[0]);
    QCOMPARE(joined.size(), std::size_t(2));
    QCOMPARE(joined[0].messageId, u"r1@maker"_s);
    QCOMPARE(joined[0].source, JoinedMessage::Source::Desk);
    QCOMPARE(joined[0].at, monday);
    const RequestProgress progress = *work.progress(ids[0]);
    QCOMPARE(progress.state, RequestState::Contacted);
    QCOMPARE(progress.firstContact, monday);
    const std::vector<HistoryEntry> history = work.history(ids[0]);
    QCOMPARE(history.size(), std::size_t(2));
    QCOMPARE(history[0].kind, HistoryEntry::Kind::State);
    QCOMPARE(history[0].before, stateText(RequestState::New));
    QCOMPARE(history[0].after, stateText(RequestState::Contacted));
    QCOMPARE(history[0].who, u"张三"_s);
    QCOMPARE(history[1].kind, HistoryEntry::Kind::FirstContact);

    // A request the maker worked on already (an owner set) still waits for its first contact.
    QVERIFY(work.setOwner({{ids[1], work.progress(ids[1])->version}}, u"李四"_s, u"李四"_s, monday)
                .ok());
    QVERIFY(messages.record(ours(ids[1], u"r3@maker"_s, monday), u"张三"_s).firstContact);
    QCOMPARE(work.progress(ids[1])->firstContact, monday);

    QVERIFY(!messages.record(ours(9999, u"r4@maker"_s, monday), u"张三"_s).problem.isEmpty());
    QVERIFY(!messages.record(ours(ids[0], u"<>"_s, monday), u"张三"_s).problem.isEmpty());
    QCOMPARE(messages.requestsWithUnread(), qint64(0));
}

// A customer's answer stops no clock; it waits unseen, bounded, until the request is opened.
void TestRequestMessages::customersAnswerWaitsUnseen() {
    RequestArchive archive;
    QCOMPARE(archive.open(path(u"a.sqlite"_s)), QString());
    const std::vector<qint64> ids = storeRequests(archive, {{}});
    RequestMessages messages(archive);
    JoinedMessage answer;
    answer.request = ids[0];
    answer.messageId = u"c1@customer"_s;
    answer.direction = JoinedMessage::Direction::Customer;
    answer.source = JoinedMessage::Source::RequestMailbox;
    answer.at = monday;
    answer.seen = false;
    answer.text = QString(JoinedMessage::maxText + 100, u'字');
    answer.attachments.assign(JoinedMessage::maxAttachments + 5, {u"图.png"_s, 10});
    QVERIFY(messages.record(answer, {}).added);

    QVERIFY(!RequestWork(archive).progress(ids[0])->firstContact.isValid());
    QCOMPARE(messages.unreadCount(ids[0]), qint64(1));
    QCOMPARE(messages.requestsWithUnread(), qint64(1));
    const JoinedMessage held = messages.forRequest(ids[0]).at(0);
    QCOMPARE(held.text.size(), JoinedMessage::maxText + 1);
    QCOMPARE(held.attachments.size(), std::size_t(JoinedMessage::maxAttachments));
    QCOMPARE(held.attachments.front(), (AttachmentNote{u"图.png"_s, 10}));
    QVERIFY(messages.markSeen(ids[0]));
    QCOMPARE(messages.unreadCount(ids[0]), qint64(0));
}

// A batch of the request mailbox keeps a customer's answer as a Reply joined to its request, and
// another mail as it always did; a batch of the Sent folder joins what answers and keeps nothing
// else, and the same folder read again joins nothing twice.
void TestRequestMessages::batchesJoinWhatAnswers() {
    RequestArchive archive;
    QCOMPARE(archive.open(path(u"a.sqlite"_s)), QString());
    const std::vector<qint64> ids = storeRequests(archive, {{}, {}});
    RequestWork work(archive);
    const QString reference = work.progress(ids[1])->reference;
    RequestMessages messages(archive);

    const RequestArchive::StoreResult inbox = archive.store(
        {answering(10, ReceivedRequest::Kind::NotRequest,
                   {u"c1@customer"_s, {u"1@example.com"_s}, {}, u"Re: 样品申请-星河电子-王工"_s}),
         answering(11, ReceivedRequest::Kind::NotRequest, {u"spam@x"_s, {}, {}, u"发票"_s})});
    QCOMPARE(inbox.problem, QString());
    QCOMPARE(inbox.added, 2);
    QCOMPARE(inbox.answers, 1);
    QCOMPARE(messages.unreadCount(ids[0]), qint64(1));
    const JoinedMessage customers = messages.forRequest(ids[0]).at(0);
    QCOMPARE(customers.direction, JoinedMessage::Direction::Customer);
    QCOMPARE(customers.at, monday.addSecs(600));
    QVERIFY(customers.mail != 0);
    QCOMPARE(customers.attachments.size(), std::size_t(1));
    QVERIFY(!work.progress(ids[0])->firstContact.isValid());

    const std::vector<ArchiveMail> sent{
        answering(1, ReceivedRequest::Kind::Sent,
                  {u"o1@maker"_s, {}, {}, u"回复：样品申请 [%1]"_s.arg(reference)}),
        answering(2, ReceivedRequest::Kind::Sent, {u"o2@maker"_s, {}, {}, u"周报"_s})};
    const qint64 mailsBefore = archive.mailCount();
    QCOMPARE(archive.store(sent).answers, 1);
    QCOMPARE(archive.store(sent).answers, 0);
    QCOMPARE(archive.mailCount(), mailsBefore);
    const RequestProgress progress = *work.progress(ids[1]);
    QCOMPARE(progress.state, RequestState::Contacted);
    QCOMPARE(progress.firstContact, monday.addSecs(60 - 5));
    QCOMPARE(work.history(ids[1]).at(0).who, u"发件箱"_s);
    QCOMPARE(messages.forRequest(ids[1]).at(0).seen, true);
}

void TestRequestMessages::upgradeKeepsEveryRow_data() {
    QTest::addColumn<QByteArray>("backToOlder");
    QTest::newRow("from the fourth format")
        << QByteArray(SAMPLE_ARCHIVE_WITHOUT_FIFTH_TABLES "PRAGMA user_version = 4;");
    QTest::newRow("from the third format")
        << QByteArray(SAMPLE_ARCHIVE_BACK_TO_THIRD_FORMAT "PRAGMA user_version = 3;");
}

// What the older program kept is all there; the table of joined mails is new and works.
void TestRequestMessages::upgradeKeepsEveryRow() {
    QFETCH(QByteArray, backToOlder);
    const QString file = path(u"older.sqlite"_s);
    {
        RequestArchive archive;
        QCOMPARE(archive.open(file), QString());
        QCOMPARE(storeRequests(archive, {{}, {.company = u"乙"_s}}).size(), std::size_t(2));
        ArchiveMail other;
        other.request.origin.file = u"other.eml"_s;
        QCOMPARE(archive.store({other}).added, 1);
    }
    QVERIFY(executeOnArchive(file, backToOlder.constData()));

    RequestArchive archive;
    QCOMPARE(archive.open(file), QString());
    QCOMPARE(archive.mailCount(), qint64(3));
    QCOMPARE(archive.requests().size(), std::size_t(2));
    RequestMessages messages(archive);
    QVERIFY(messages.record(ours(1, u"after-upgrade@maker"_s, monday), u"张三"_s).added);
    QCOMPARE(RequestWork(archive).progress(1)->state, RequestState::Contacted);
}

QTEST_GUILESS_MAIN(TestRequestMessages)
#include "tst_requestmessages.moc"
