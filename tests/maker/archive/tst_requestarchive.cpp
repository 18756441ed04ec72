// The archive: what counts as a mail it already holds, the order of the table, the folder's
// state, the raw mails read back as they came, the files it refuses to touch, who may read it,
// several programs opening one archive at once, and an archive that cannot be written.

#include "maker/archive/RequestArchive.h"
#include "support/ArchiveSql.h"
#include "support/ReadOnlyFolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <latch>
#include <sqlite3.h>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

ReceivedRequest request(const QString& company, const QString& messageId,
                        const QDateTime& sent = {}) {
    ReceivedRequest reading;
    reading.kind = ReceivedRequest::Kind::Request;
    reading.messageId = messageId;
    reading.sent = sent;
    reading.replyAddress = u"wang@example.com"_s;
    reading.texts.edt_Company = company;
    reading.texts.mmo_Brief = u"第一行\r\n第二行\r\n"_s;
    return reading;
}

MailOrigin place(quint32 uid) {
    return {u"maker@imap.example.com:993"_s, u"INBOX"_s, 77, uid, {}};
}

ArchiveMail fetched(quint32 uid, const QByteArray& raw, ReceivedRequest reading) {
    reading.origin = place(uid);
    return {reading, raw, raw.size()};
}

QStringList companies(RequestArchive& archive) {
    QStringList names;
    for (const ReceivedRequest& held : archive.requests())
        names << held.texts.edt_Company;
    return names;
}

int userVersion(const QString& file) {
    sqlite3* db = nullptr;
    sqlite3_stmt* statement = nullptr;
    int version = -1;
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr) ==
            SQLITE_OK &&
        sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW)
        version = sqlite3_column_int(statement, 0);
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return version;
}

// One column of a mail's row, read behind the archive's back.
qint64 rowNumber(const QString& file, const char* sql) {
    sqlite3* db = nullptr;
    sqlite3_stmt* statement = nullptr;
    qint64 value = -1;
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr) ==
            SQLITE_OK &&
        sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW)
        value = sqlite3_column_int64(statement, 0);
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return value;
}

// A request mail as a customer's program sends it: headers, then a gb2312 body in base64.
QByteArray requestMailBytes() {
    QByteArray body;
    for (int line = 0; line < 40; ++line)
        body += QByteArray::fromHex("d1f9c6b7c9eac7eb09") + QByteArray::number(line) + "\r\n";
    return "From: requests@example.com\r\nSubject: =?gb2312?B?0fnGt8nqx+s=?=\r\n"
           "Message-ID: <1@example.com>\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
           body.toBase64() + "\r\n";
}

// What the first format had: none of the later ones' tables, indexes and triggers.
const char* const backToFirstFormat = SAMPLE_ARCHIVE_BACK_TO_THIRD_FORMAT
    "DROP TRIGGER mail_arrives; DROP TRIGGER mail_leaves;"
    "DROP TABLE unseen; DROP TABLE request_search; DROP TABLE search_zone;"
    "DROP INDEX mail_requests_newest; DROP INDEX mail_requests_by_province;"
    "DROP INDEX mail_requests_by_model; PRAGMA user_version = 1;";

} // namespace

class TestRequestArchive : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_dir.isValid()); }
    void copiesAreNotStoredTwice();
    void tableOrderAndWhatIsKept();
    void folderStateGoesWithItsBatch();
    void rawMailReadBackWhole_data();
    void rawMailReadBackWhole();
    void refusedFiles_data();
    void refusedFiles();
    void onlyTheOwnerReadsIt();
    void openedByManyAtOnce_data();
    void openedByManyAtOnce();
    void readOnlyArchiveIsShown_data();
    void readOnlyArchiveIsShown();

private:
    QString path(const QString& name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
};

void TestRequestArchive::copiesAreNotStoredTwice() {
    RequestArchive archive;
    QCOMPARE(archive.open(path(u"copies.sqlite"_s)), QString());
    const ReceivedRequest first = request(u"甲公司"_s, u"a@x"_s);
    RequestArchive::StoreResult stored = archive.store(
        {fetched(1, "raw one", first),
         // The same bytes again (another folder, or read again after a new UIDVALIDITY).
         fetched(2, "raw one", first),
         // The same request travelling with other headers: its reading and Message-ID match.
         fetched(3, "raw one, other Received: header", first),
         // A reused Message-ID on another request: both are kept, and the maker is told.
         fetched(4, "raw two", request(u"乙公司"_s, u"a@x"_s)),
         // No Message-ID: only its bytes tell it apart.
         fetched(5, "raw three", request(u"丙公司"_s, {})),
         fetched(6, "raw four", request(u"丙公司"_s, {}))});
    QCOMPARE(stored.problem, QString());
    QCOMPARE(stored.added, 4);
    QCOMPARE(stored.newRequests, 4);
    QCOMPARE(stored.copies, 2);
    QCOMPARE(stored.warnings.size(), 1);
    QVERIFY2(stored.warnings.front().contains(u"UID 1"_s) &&
                 stored.warnings.front().contains(u"UID 4"_s),
             qPrintable(stored.warnings.front()));

    // A request read from a file keeps no bytes: its reading tells it apart. A mail too large to
    // read is noted once for its place.
    ArchiveMail fromFile{request(u"丁公司"_s, {}), {}, 0};
    fromFile.request.origin.file = u"/mails/a.eml"_s;
    ArchiveMail tooLarge{{}, {}, qint64(40) << 20};
    tooLarge.request.origin = place(9);
    tooLarge.request.kind = ReceivedRequest::Kind::TooLarge;
    stored = archive.store({fromFile, tooLarge, fromFile, tooLarge});
    QCOMPARE(stored.added, 2);
    QCOMPARE(stored.copies, 2);
    QCOMPARE(archive.mailCount(), qint64(6));
}

void TestRequestArchive::tableOrderAndWhatIsKept() {
    const QString file = path(u"order.sqlite"_s);
    const QDateTime march(QDate(2024, 3, 1), QTime(8, 0), Qt::UTC);
    ReceivedRequest other;
    other.kind = ReceivedRequest::Kind::NotRequest;
    ReceivedRequest unreadable;
    unreadable.kind = ReceivedRequest::Kind::Unreadable;
    unreadable.note = u"正文无法识别为申请"_s;
    {
        RequestArchive archive;
        QCOMPARE(archive.open(file), QString());
        QCOMPARE(
            archive
                .store({fetched(1, "undated", request(u"无日期"_s, u"1@x"_s)),
                        fetched(2, "later", request(u"三月二日"_s, u"2@x"_s, march.addDays(1))),
                        fetched(3, "other", other), fetched(4, "broken", unreadable),
                        fetched(5, "earlier", request(u"三月一日"_s, u"3@x"_s, march))})
                .added,
            5);
    }
    // Reopened: the table holds the requests only, by date, the undated last, texts whole.
    RequestArchive archive;
    QCOMPARE(archive.open(file), QString());
    QCOMPARE(companies(archive), (QStringList{u"三月一日"_s, u"三月二日"_s, u"无日期"_s}));
    const std::vector<ReceivedRequest> held = archive.requests();
    QCOMPARE(held.front().sent, march);
    QCOMPARE(held.front().texts, request(u"三月一日"_s, {}).texts);
    QCOMPARE(held.front().origin.text(), u"maker@imap.example.com:993/INBOX UID 5"_s);
    QCOMPARE(archive.mailCount(), qint64(5));
}

void TestRequestArchive::folderStateGoesWithItsBatch() {
    RequestArchive archive;
    QCOMPARE(archive.open(path(u"state.sqlite"_s)), QString());
    const MailOrigin folder = place(0);
    QVERIFY(!archive.folderState(folder.mailbox, folder.folder));
    const FolderState state{77, 12};
    QCOMPARE(
        archive.store({fetched(12, "mail", request(u"甲"_s, u"m@x"_s))}, &folder, &state).added, 1);
    const std::optional<FolderState> held = archive.folderState(folder.mailbox, folder.folder);
    QVERIFY(held);
    QCOMPARE(held->uidValidity, 77u);
    QCOMPARE(held->lastUid, 12u);
    // Another folder of the same account has a state of its own.
    QVERIFY(!archive.folderState(folder.mailbox, u"Archive"_s));
}

void TestRequestArchive::rawMailReadBackWhole_data() {
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<QByteArray>("olderFormat"); // the SQL that turns the archive back, or null
    QByteArray noise;
    for (int i = 0; i < 3000; ++i)
        noise += char((i * 7919 + (i >> 3) * 104729) % 256);
    const QList<std::pair<const char*, QByteArray>> mails{
        {"request mail", requestMailBytes()},
        {"a few bytes", "Subject: x\r\n\r\n"},
        {"bytes that do not deflate", noise},
        {"NUL bytes", QByteArray(500, '\0') + "end"}};
    const QList<std::pair<const char*, QByteArray>> formats{
        {"", {}},
        {", upgraded from the fourth format", SAMPLE_ARCHIVE_BACK_TO_FOURTH_FORMAT},
        {", upgraded from the third format",
         SAMPLE_ARCHIVE_BACK_TO_THIRD_FORMAT "PRAGMA user_version = 3;"}};
    for (const auto& [mailName, raw] : mails)
        for (const auto& [formatName, sql] : formats)
            QTest::addRow("%s%s", mailName, formatName) << raw << sql;
}

// The bytes the desk opens as the original mail are those fetched, however the row keeps them;
// a mail that deflates is kept smaller than it came.
void TestRequestArchive::rawMailReadBackWhole() {
    QFETCH(QByteArray, raw);
    QFETCH(QByteArray, olderFormat);
    const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-');
    const QString file = path(tag + u".sqlite"_s);
    {
        RequestArchive archive;
        QCOMPARE(archive.open(file), QString());
        QCOMPARE(archive.store({fetched(1, raw, request(u"甲公司"_s, u"1@x"_s))}).added, 1);
        QCOMPARE(archive.rawMail(1), raw);
    }
    const qint64 kept = rowNumber(file, "SELECT length(raw) FROM mail WHERE id = 1");
    QVERIFY(kept > 0 && kept <= raw.size());
    if (raw == requestMailBytes())
        QVERIFY2(kept < raw.size() * 3 / 4, qPrintable(QString::number(kept)));
    if (!olderFormat.isNull()) {
        QVERIFY(executeOnArchive(file, olderFormat.constData()));
        QCOMPARE(rowNumber(file, "SELECT length(raw) FROM mail WHERE id = 1"), raw.size());
    }
    RequestArchive archive;
    QCOMPARE(archive.open(file), QString());
    QCOMPARE(archive.rawMail(1), raw);
    // A mail stored after the upgrade is read back as whole as the one held before it.
    QCOMPARE(archive.store({fetched(2, raw + "2", request(u"乙公司"_s, u"2@x"_s))}).added, 1);
    QCOMPARE(archive.rawMail(2), raw + "2");
}

void TestRequestArchive::refusedFiles_data() {
    QTest::addColumn<QByteArray>("sql");     // run on an archive of ours first, or null
    QTest::addColumn<QByteArray>("content"); // or the file as these bytes
    QTest::addColumn<QString>("problem");

    QTest::newRow("a newer schema")
        << "PRAGMA user_version = " + QByteArray::number(RequestArchive::schemaVersion + 1)
        << QByteArray() << u"较新版本"_s;
    QTest::newRow("another program's database")
        << QByteArray("PRAGMA application_id = 0; CREATE TABLE notes (x)") << QByteArray()
        << u"另一个程序的数据库"_s;
    QTest::newRow("not a database")
        << QByteArray() << QByteArray(4096, 'x') << u"不是样品申请档案"_s;
}

void TestRequestArchive::refusedFiles() {
    QFETCH(QByteArray, sql);
    QFETCH(QByteArray, content);
    QFETCH(QString, problem);
    const QString file =
        path(u"refused-%1.sqlite"_s.arg(QString::fromLatin1(QTest::currentDataTag())));
    if (!sql.isNull()) {
        RequestArchive archive;
        QCOMPARE(archive.open(file), QString());
        QCOMPARE(archive.store({fetched(1, "kept", request(u"甲"_s, u"k@x"_s))}).added, 1);
    }
    if (!sql.isNull())
        QVERIFY(executeOnArchive(file, sql.constData()));
    else {
        QFile bytes(file);
        QVERIFY(bytes.open(QIODevice::WriteOnly) && bytes.write(content) == content.size());
    }
    QFile before(file);
    QVERIFY(before.open(QIODevice::ReadOnly));
    const QByteArray original = before.readAll();
    before.close();

    RequestArchive archive;
    const QString refused = archive.open(file);
    QVERIFY2(refused.contains(problem), qPrintable(refused));
    QFile after(file);
    QVERIFY(after.open(QIODevice::ReadOnly));
    QCOMPARE(after.readAll(), original);
}

// The archive holds the customers' names, phones and addresses.
void TestRequestArchive::onlyTheOwnerReadsIt() {
#ifndef Q_OS_UNIX
    QSKIP("the user's profile is the user's alone on Windows");
#else
    constexpr auto ownerOnly = QFile::ReadOwner | QFile::WriteOwner;
    const auto rights = [](const QString& file) {
        return QFile::permissions(file) & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
    };
    const QString folder = path(u"private/archive"_s);
    const QString file = folder + u"/requests.sqlite"_s;
    {
        RequestArchive archive;
        QCOMPARE(archive.open(file), QString());
        QCOMPARE(archive.store({fetched(1, "mail", request(u"甲"_s, u"p@x"_s))}).added, 1);
        QCOMPARE(rights(folder), ownerOnly | QFile::ExeOwner);
        QCOMPARE(rights(file), ownerOnly);
        QVERIFY(QFile::exists(file + u"-wal"_s));
        QCOMPARE(rights(file + u"-wal"_s), ownerOnly);
    }
    // An archive made before, open to everybody, is the owner's alone once opened.
    QVERIFY(QFile::setPermissions(file, ownerOnly | QFile::ReadGroup | QFile::ReadOther));
    RequestArchive archive;
    QCOMPARE(archive.open(file), QString());
    QCOMPARE(rights(file), ownerOnly);
    QCOMPARE(archive.requests().size(), std::size_t(1));
#endif
}

void TestRequestArchive::openedByManyAtOnce_data() {
    QTest::addColumn<int>("programs");
    QTest::addColumn<bool>("firstFormat"); // an archive of the first format, else none yet

    QTest::newRow("three making a new archive") << 3 << false;
    QTest::newRow("two upgrading the first format") << 2 << true;
    QTest::newRow("four upgrading the first format") << 4 << true;
}

// Collect runs started together, or the desk and a run: each opens the archive, none fails, and
// the archive is made or upgraded once.
void TestRequestArchive::openedByManyAtOnce() {
    QFETCH(int, programs);
    QFETCH(bool, firstFormat);

    const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-');
    const QString firstFormatFile = path(tag + u"-first-format.sqlite"_s);
    if (firstFormat) {
        {
            RequestArchive archive;
            QCOMPARE(archive.open(firstFormatFile), QString());
            QCOMPARE(archive.store({fetched(1, "held", request(u"星河电子"_s, u"h@x"_s))}).added,
                     1);
        }
        QVERIFY(executeOnArchive(firstFormatFile, backToFirstFormat));
    }
    // Each round a new file: the race is lost only now and then.
    for (int round = 0; round < 12; ++round) {
        const QString file = path(u"%1-%2.sqlite"_s.arg(tag).arg(round));
        if (firstFormat)
            QVERIFY(QFile::copy(firstFormatFile, file));
        std::vector<QString> problems(std::size_t(programs), u"not run"_s);
        {
            std::latch start(programs);
            std::vector<std::jthread> threads;
            for (int i = 0; i < programs; ++i)
                threads.emplace_back([&, i] {
                    RequestArchive archive;
                    start.arrive_and_wait();
                    problems[std::size_t(i)] = archive.open(file);
                });
        }
        for (const QString& problem : problems)
            QVERIFY2(problem.isEmpty(), qPrintable(u"round %1: %2"_s.arg(round).arg(problem)));

        QCOMPARE(userVersion(file), RequestArchive::schemaVersion);
        RequestArchive archive;
        QCOMPARE(archive.open(file), QString());
        // Upgraded once: the request held before is found once by a search.
        const qint64 held = firstFormat ? 1 : 0;
        QCOMPARE(archive.countRequests({u"星河电子"_s, {}, {}, {}, {}}), held);
        QCOMPARE(archive.store({fetched(2, "new", request(u"新来的"_s, u"n@x"_s))}).added, 1);
        QCOMPARE(archive.countRequests({}), held + 1);
    }
}

void TestRequestArchive::readOnlyArchiveIsShown_data() {
    QTest::addColumn<bool>("folderToo"); // the folder refuses new files as well

    QTest::newRow("the file read-only") << false;
    QTest::newRow("the file and its folder read-only") << true;
}

// An archive copied from a colleague or kept on a medium that cannot be written: its requests
// are shown, nothing is written into it, and the maker is told why nothing can be.
void TestRequestArchive::readOnlyArchiveIsShown() {
    QFETCH(bool, folderToo);

    const QString folder = path(u"read-only-%1"_s.arg(folderToo));
    QVERIFY(QDir().mkpath(folder));
    const QString file = folder + u"/requests.sqlite"_s;
    {
        RequestArchive archive;
        QCOMPARE(archive.open(file), QString());
        QCOMPARE(archive
                     .store({fetched(1, "one", request(u"甲公司"_s, u"1@x"_s)),
                             fetched(2, "two", request(u"乙公司"_s, u"2@x"_s))})
                     .added,
                 2);
        QVERIFY(archive.isWritable());
    }
    QFile before(file);
    QVERIFY(before.open(QIODevice::ReadOnly));
    const QByteArray original = before.readAll();
    before.close();

    const ReadOnlyFolder readOnlyFile(file);
    std::optional<ReadOnlyFolder> readOnlyFolder;
    if (folderToo)
        readOnlyFolder.emplace(folder);
    if (!readOnlyFile.refusesWrites() || (readOnlyFolder && !readOnlyFolder->refusesWrites()))
        QSKIP("neither the rights nor chattr keep this user from writing");

    RequestArchive archive;
    QCOMPARE(archive.open(file), QString());
    QVERIFY(!archive.isWritable());
    QCOMPARE(archive.countRequests({}), qint64(2));
    QCOMPARE(companies(archive), (QStringList{u"甲公司"_s, u"乙公司"_s}));
    const RequestArchive::StoreResult stored =
        archive.store({fetched(3, "three", request(u"丙公司"_s, u"3@x"_s))});
    QVERIFY2(stored.problem.contains(u"只读"_s), qPrintable(stored.problem));

    QFile after(file);
    QVERIFY(after.open(QIODevice::ReadOnly));
    QCOMPARE(after.readAll(), original);
}

QTEST_GUILESS_MAIN(TestRequestArchive)
#include "tst_requestarchive.moc"
