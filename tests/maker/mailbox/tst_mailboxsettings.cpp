// mailbox.ini as the maker writes it, and the folder name as IMAP spells it.

#include "maker/mailbox/ImapFailure.h"
#include "maker/mailbox/ImapFolderName.h"
#include "maker/mailbox/MailboxSettings.h"
#include "maker/mailbox/MailboxSettingsSaving.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// Runs the mailbox settings code without a server: ini text is loaded, settings are saved and read
// back, and failure texts and IMAP folder names are compared with fixed expectations. Qt Test
// calls load() and folderName() once for each row their _data slots add. The tests that write ini
// files put them in one temporary folder shared by the class, and none relies on a file left by
// another. Problem texts are checked in two vocabularies, the ini's keys by default and the
// dialog's field names when mailboxFieldName is passed.
class TestMailboxSettings : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this before the other slots and skips them if it fails, so they use m_dir
    // without checking it again.
    void initTestCase() { QVERIFY(m_dir.isValid()); }
    void load_data();
    void load();
    void missingFile();
    void deskNamesTheDialogsFields();
    void failuresInTheDesksWords();
    void shippedExample();
    void savedForTheOwnerAlone();
    void folderName_data();
    void folderName();

private:
    QTemporaryDir m_dir;
    // Incremented before use, so the first file is mailbox1.ini. It is a member because one object
    // serves every row and both tests that number their files.
    int m_files = 0;
};

void TestMailboxSettings::load_data() {
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<int>("tls");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("caFile"); // relative to the test's folder
    QTest::addColumn<int>("timeoutSeconds");
    QTest::addColumn<QStringList>("problems");

    // The column is declared int, and QFETCH must ask for the type the column was declared with,
    // so the enum is converted here and load() converts the parsed value the same way.
    const int implicit = int(MailboxSettings::Tls::Implicit);
    const int startTls = int(MailboxSettings::Tls::StartTls);
    // The documented example, comments after the values included.
    QTest::newRow("documented example")
        << QByteArray("[Mailbox]\nhost=imap.example.com\nport=993\n"
                      "tls=implicit          ; implicit (usually 993), starttls (usually 143)\n"
                      "userName=samples@example.com\nfolder=INBOX\n"
                      "caFile=               ; optional PEM file\ntimeoutSeconds=30\n")
        << u"imap.example.com"_s << 993 << implicit << u"INBOX"_s << QString() << 30
        << QStringList();
    QTest::newRow("only what is required: the defaults")
        << QByteArray("[Mailbox]\nhost=h\nuserName=u\n") << u"h"_s << 993 << implicit << u"INBOX"_s
        << QString() << 30 << QStringList();
    // The value is matched whatever its case, and with no port key the port follows tls: 143 here,
    // where implicit gives 993.
    QTest::newRow("starttls: its own default port")
        << QByteArray("[Mailbox]\nhost=h\nuserName=u\ntls=STARTTLS\n") << u"h"_s << 143 << startTls
        << u"INBOX"_s << QString() << 30 << QStringList();
    // The ini bytes are UTF-8 and must be read as such for the folder to match. A port that is
    // given, 10993, wins over the default of the tls mode.
    QTest::newRow("a Chinese folder and a caFile beside the ini")
        << QByteArray("[Mailbox]\nhost=h\nuserName=u\nfolder=样品申请\ncaFile=ca.pem\n"
                      "timeoutSeconds=5\nport=10993\n")
        << u"h"_s << 10993 << implicit << u"样品申请"_s << u"ca.pem"_s << 5 << QStringList();
    // A bad value falls back to its default and is reported as well: 99999 exceeds 65535, so port
    // stays 993, and "zero" is no number, so the time-out stays 30. All the problems come back in
    // one text instead of stopping at the first. The caFile is still resolved although no such
    // file exists.
    QTest::newRow("nothing required, bad values")
        << QByteArray("[Mailbox]\ntls=ssl\nport=99999\ntimeoutSeconds=zero\ncaFile=none.pem\n")
        << QString() << 993 << implicit << u"INBOX"_s << u"none.pem"_s << 30
        << QStringList{u"缺少 host"_s,
                       u"缺少 userName"_s,
                       u"tls 应为 implicit、starttls 或 none"_s,
                       u"port 应为 1 到 65535 之间的整数"_s,
                       u"timeoutSeconds 应为 1 到 3600 之间的整数"_s,
                       u"caFile 指向的文件"_s};
    // mail.ini's auto sends the mail without a login where STARTTLS is not offered; a mailbox is
    // read only after a login, so mailbox.ini has no such value.
    QTest::newRow("auto, which only mail.ini takes")
        << QByteArray("[Mailbox]\nhost=h\nuserName=u\ntls=auto\n") << u"h"_s << 993 << implicit
        << u"INBOX"_s << QString() << 30 << QStringList{u"tls 应为 implicit、starttls 或 none"_s};
    // Keys under a different section are not picked up, so host stays empty although the file has
    // one.
    QTest::newRow("another section")
        << QByteArray("[MailSettings]\nhost=h\nuserName=u\n") << QString() << 993 << implicit
        << u"INBOX"_s << QString() << 30 << QStringList{u"缺少 [Mailbox] 一节"_s};
}

void TestMailboxSettings::load() {
    QFETCH(QByteArray, ini);
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(int, tls);
    QFETCH(QString, folder);
    QFETCH(QString, caFile);
    QFETCH(int, timeoutSeconds);
    QFETCH(QStringList, problems);

    // An empty file is enough for the row that names ca.pem, as loading only has to find it.
    // WriteOnly truncates, so making it again for each row does no harm.
    QFile ca(m_dir.filePath(u"ca.pem"_s));
    QVERIFY(ca.open(QIODevice::WriteOnly));
    ca.close();
    // A file of its own each time: QSettings keeps what it read of a path.
    const QString path = m_dir.filePath(u"mailbox%1.ini"_s.arg(++m_files));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(ini) == ini.size());
    // Closing flushes the buffered bytes to disk; the loader opens the path by itself and could
    // otherwise see an empty file.
    file.close();

    const MailboxSettingsLoad load = loadMailboxSettings(path);
    const MailboxSettings& s = load.settings;
    QCOMPARE(s.host, host);
    QCOMPARE(s.port, port);
    QCOMPARE(int(s.tls), tls);
    QCOMPARE(s.folder, folder);
    // An empty caFile must stay empty, since joining it to the folder would give the folder's path
    // in place of "no file".
    QCOMPARE(s.caFile, caFile.isEmpty() ? QString() : QDir(m_dir.path()).filePath(caFile));
    QCOMPARE(s.timeoutSeconds, timeoutSeconds);
    // Catches a problem reported for a good row, which the loop below would miss because it has
    // nothing to look for there.
    QCOMPARE(load.problem.isEmpty(), problems.isEmpty());
    for (const QString& problem : problems)
        QVERIFY2(load.problem.contains(problem), qPrintable(load.problem));
    if (!problems.isEmpty())
        QVERIFY(load.problem.contains(QDir::toNativeSeparators(path)));
}

// The desk's maker fills in 邮箱设置, not the file: its fields are named, not the keys.
void TestMailboxSettings::deskNamesTheDialogsFields() {
    const QString path = m_dir.filePath(u"mailbox%1.ini"_s.arg(++m_files));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly) &&
            file.write("[Mailbox]\nfolder=INBOX\ntls=ssl\nport=0\ntimeoutSeconds=-1\n") > 0);
    file.close();
    const QString problem = loadMailboxSettings(path, mailboxFieldName).problem;
    for (const QString& named : {u"缺少服务器"_s, u"缺少用户名"_s, u"加密方式应为"_s,
                                 u"端口应为 1 到 65535 之间的整数"_s, u"超时应为"_s})
        QVERIFY2(problem.contains(named), qPrintable(problem));
    // Without the Unicode option, \b counts only ASCII letters, digits and underscore as word
    // characters, so a key directly beside a Chinese character is still found, while "tls" inside
    // "starttls" is not.
    static const QRegularExpression keys(u"\\b(host|userName|tls|port|timeoutSeconds)\\b"_s);
    QVERIFY2(!problem.contains(keys), qPrintable(problem));
}

// What to look at after a failed session: mailbox.ini's keys for the collect tool, the
// dialog's fields in the desk, for every kind of failure.
void TestMailboxSettings::failuresInTheDesksWords() {
    // The port is left at its default, which is where the 993 in the last comparison comes from.
    MailboxSettings settings;
    settings.host = u"imap.example.com"_s;
    settings.userName = u"maker@example.com"_s;
    static const QRegularExpression keys(
        u"\\b(host|port|tls|userName|folder|caFile|timeoutSeconds)\\b|mailbox\\.ini"_s);
    QStringList deskNamingKeys;
    int toolNamingKeys = 0;
    // Walks the enum by number, so it relies on the kinds being consecutive from NoConnection to
    // Protocol. A kind placed outside those two would go untested.
    for (int kind = int(ImapFailure::Kind::NoConnection); kind <= int(ImapFailure::Kind::Protocol);
         ++kind) {
        // The detail holds no key name, so a match below comes from the wording around it.
        const ImapFailure failure{ImapFailure::Kind(kind), u"细节"_s};
        if (const QString desk = imapFailureText(failure, settings, mailboxFieldName);
            desk.contains(keys))
            deskNamingKeys << desk;
        toolNamingKeys += imapFailureText(failure, settings).contains(keys) ? 1 : 0;
    }
    // The offending texts are gathered first, so one failing run shows all of them.
    QVERIFY2(deskNamingKeys.isEmpty(), qPrintable(deskNamingKeys.join(u'\n')));
    QCOMPARE(toolNamingKeys, 6); // the connection, time-out, TLS, certificate, STARTTLS, folder
    QCOMPARE(
        imapFailureText({ImapFailure::Kind::NoConnection, {}}, settings, mailboxFieldName),
        u"无法连接邮箱服务器 imap.example.com:993，请检查“邮箱设置”里的服务器和端口以及网络"_s);
}

void TestMailboxSettings::missingFile() {
    const MailboxSettingsLoad load = loadMailboxSettings(m_dir.filePath(u"absent.ini"_s));
    QVERIFY2(load.problem.contains(u"找不到或无法读取邮箱设置文件"_s), qPrintable(load.problem));
}

// The commented example in the maker's kit loads as it stands.
void TestMailboxSettings::shippedExample() {
    // TEST_SOURCE_DIR has to be defined by the build as a string literal, because it is joined to
    // the path at compile time.
    const MailboxSettingsLoad load =
        loadMailboxSettings(QStringLiteral(TEST_SOURCE_DIR "/../packaging/maker/mailbox.ini"));
    QCOMPARE(load.problem, QString());
    QCOMPARE(load.settings.host, u"imap.example.com"_s);
    QCOMPARE(load.settings.port, 993);
    QCOMPARE(load.settings.tls, MailboxSettings::Tls::Implicit);
    QCOMPARE(load.settings.caFile, QString());
}

// Beside the archive, and as private as it: whose mailbox is read, and where.
void TestMailboxSettings::savedForTheOwnerAlone() {
    // Only a path so far: nothing has made this folder, so the first save has to create it.
    const QString folder = m_dir.filePath(u"private"_s);
    const QString ini = folder + u"/mailbox.ini"_s;
    MailboxSettings settings;
    settings.host = u"imap.example.com"_s;
    settings.userName = u"maker@example.com"_s;
    // The first pass creates folder and file, the second writes over them; the permissions must be
    // right after both.
    for (int save = 0; save < 2; ++save) {
        QCOMPARE(saveMailboxSettings(ini, settings), QString());
        QCOMPARE(loadMailboxSettings(ini).settings.userName, settings.userName);
#ifdef Q_OS_UNIX
        constexpr auto owner = QFile::ReadOwner | QFile::WriteOwner;
        constexpr auto user = QFile::ReadUser | QFile::WriteUser | QFile::ExeUser;
        // On Unix, Qt reports the current user's rights in the User bits besides the Owner bits,
        // so those are masked out. Group or Other bits would remain and fail the comparison: the
        // folder must be 0700 and the file 0600.
        QCOMPARE(QFile::permissions(folder) & ~user, owner | QFile::ExeOwner);
        QCOMPARE(QFile::permissions(ini) & ~user, owner);
#endif
    }
}

void TestMailboxSettings::folderName_data() {
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QByteArray>("imap");
    // Expected spellings from Python's own modified-UTF-7 arithmetic (RFC 3501 5.1.3).
    QTest::newRow("ASCII") << u"INBOX"_s << QByteArray("INBOX");
    // An ampersand opens an encoded run, so a literal one is written "&-"; the spaces stay as they
    // are.
    QTest::newRow("ampersand") << u"Sent & Drafts"_s << QByteArray("Sent &- Drafts");
    // Four characters are 8 bytes of UTF-16BE, 64 bits, which take 11 base64 digits with no "="
    // padding. The comma stands where ordinary base64 has a slash, which many servers use as the
    // folder separator.
    QTest::newRow("Chinese, base64 with a comma") << u"样品申请"_s << QByteArray("&aDdUwXUzi,c-");
    // The slash is plain ASCII, so it ends one run and a new one starts after it: 6 bytes give 8
    // digits, then 4 bytes give 6.
    QTest::newRow("Chinese around a separator")
        << u"收件箱/样品"_s << QByteArray("&ZTZO9nux-/&aDdUwQ-");
    // U+1F600 is encoded as its surrogate pair D83D DE00, 4 bytes and so 6 digits.
    QTest::newRow("outside the BMP") << u"😀"_s << QByteArray("&2D3eAA-");
}

void TestMailboxSettings::folderName() {
    QFETCH(QString, folder);
    QFETCH(QByteArray, imap);
    QCOMPARE(imapFolderName(folder), imap);
}

QTEST_GUILESS_MAIN(TestMailboxSettings)
#include "tst_mailboxsettings.moc"
