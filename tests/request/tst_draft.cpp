// The draft file without a window: every field's text comes back as it was written, a file that
// cannot be used gives nothing, and a failed write leaves the previous draft whole.
#include "request/RequestDraft.h"

#include "support/FileSizeLimit.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <latch>
#include <thread>
#include <vector>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

using namespace Qt::StringLiterals;

namespace {

// Every field with `text` and its own name, so that a field read into another shows.
RequestTexts allFields(const QString& text) {
    RequestTexts texts;
    for (const RequestField& field : requestFields)
        texts.*field.text = text + field.name.toString();
    return texts;
}

bool writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray validDraft() {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"draft.json"_s);
    return writeDraft(path, allFields(u"x"_s)) ? fileBytes(path) : QByteArray();
}

#ifdef Q_OS_UNIX
mode_t modeOf(const QString& path) {
    struct stat status {};
    return stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 07777 : 0;
}
#endif

} // namespace

class TestDraft : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void roundTrip_data();
    void roundTrip();
    void roundTripAtTheLimit_data();
    void roundTripAtTheLimit();
    void unusableDraftGivesNothing_data();
    void unusableDraftGivesNothing();
    void folderMadeByTwoAtOnce();
    void fullDiskKeepsPreviousDraft();
    void ownerAloneReadsIt();
    void livesInUserDataFolder_data();
    void livesInUserDataFolder();
};

void TestDraft::roundTrip_data() {
    QTest::addColumn<QString>("text");

    QTest::newRow("empty") << QString();
    QTest::newRow("line breaks") << u"one\r\ntwo\r\n\r\n"_s;
    QTest::newRow("spaces and tabs") << u"  leading\tand trailing  "_s;
    QTest::newRow("no-break space") << u"NV-200\u00a0样品"_s;
    QTest::newRow("outside the BMP") << u"𠀀𝄞😀"_s;
    QTest::newRow("JSON's own characters") << u"\"quoted\" \\ / {} [] \u0001"_s;
}

void TestDraft::roundTrip() {
    QFETCH(QString, text);

    QTemporaryDir dir;
    const QString path = dir.filePath(u"sample-request/draft.json"_s);
    const RequestTexts texts = allFields(text);
    QVERIFY(writeDraft(path, texts));
    QCOMPARE(readDraft(path), texts);
    // Keyed by the fields' names and versioned.
    const QByteArray bytes = fileBytes(path);
    QVERIFY(bytes.contains("\"version\": 1"));
    QVERIFY(bytes.contains("\"edt_Company\": "));
}

void TestDraft::roundTripAtTheLimit_data() {
    QTest::addColumn<QString>("character"); // of the line edits and the combo boxes
    QTest::addColumn<QString>("memoCharacter");

    // JSON writes a control character as six bytes, the longest it writes for one.
    QTest::newRow("control characters") << u"\u0001"_s << u"\u0001"_s;
    QTest::newRow("Chinese") << u"样"_s << u"样"_s;
    QTest::newRow("outside the BMP") << u"𠀀"_s << u"😀"_s;
    // A memo's line break is two characters in the draft, one in the window.
    QTest::newRow("quotes and line breaks") << u"\""_s << u"\r\n"_s;
}

// Every field as long as the window lets it be: the draft written is a draft read.
void TestDraft::roundTripAtTheLimit() {
    QFETCH(QString, character);
    QFETCH(QString, memoCharacter);

    const auto longest = [](const QString& unit) {
        // As the window counts: a line break is one character.
        const qsizetype counted = unit == u"\r\n" ? 1 : unit.size();
        return unit.repeated(longestFieldText / counted);
    };
    RequestTexts texts;
    for (const RequestField& field : requestFields)
        texts.*field.text = longest(holdsLineBreaks(field) ? memoCharacter : character);

    QTemporaryDir dir;
    const QString path = dir.filePath(u"draft.json"_s);
    QVERIFY(writeDraft(path, texts));
    QVERIFY(QFileInfo(path).size() <= maxDraftFileSize);
    QCOMPARE(readDraft(path), texts);
}

void TestDraft::unusableDraftGivesNothing_data() {
    QTest::addColumn<QString>("place"); // "file", "missing", "folder" or "fifo"
    QTest::addColumn<QByteArray>("bytes");

    const QByteArray valid = validDraft();
    QVERIFY(!valid.isEmpty());
    QTest::newRow("damaged") << u"file"_s << QByteArray(valid).replace(':', '=');
    QTest::newRow("cut short") << u"file"_s << valid.left(valid.size() / 2);
    QTest::newRow("empty") << u"file"_s << QByteArray();
    QTest::newRow("larger than the largest draft")
        << u"file"_s
        << QByteArray(valid).replace("\"xedt_Company\"",
                                     "\"" + QByteArray(maxDraftFileSize, 'x') + "\"");
    QTest::newRow("newer version")
        << u"file"_s << QByteArray(valid).replace("\"version\": 1", "\"version\": 2");
    QTest::newRow("no version") << u"file"_s
                                << QByteArray(valid).replace("\"version\": 1", "\"v\": 1");
    QTest::newRow("a field not a text")
        << u"file"_s << QByteArray(valid).replace("\"xedt_Company\"", "42");
    QTest::newRow("JSON, not a draft") << u"file"_s << QByteArray("[\"edt_Company\"]");
    QTest::newRow("not JSON at all") << u"file"_s << QByteArray("<?xml version=\"1.0\"?><SAMPLE/>");
    QTest::newRow("missing") << u"missing"_s << QByteArray();
    QTest::newRow("a folder") << u"folder"_s << QByteArray();
#ifdef Q_OS_UNIX
    // Opening a FIFO would wait for a writer: the start must not.
    QTest::newRow("a FIFO") << u"fifo"_s << QByteArray();
#endif
}

void TestDraft::unusableDraftGivesNothing() {
    QFETCH(QString, place);
    QFETCH(QByteArray, bytes);

    QTemporaryDir dir;
    const QString path = dir.filePath(u"draft.json"_s);
    if (place == u"file")
        QVERIFY(writeBytes(path, bytes));
    else if (place == u"folder")
        QVERIFY(QDir(dir.path()).mkdir(u"draft.json"_s));
#ifdef Q_OS_UNIX
    else if (place == u"fifo")
        QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
#endif
    QCOMPARE(readDraft(path), std::nullopt);

    // The next change puts a good draft in its place.
    if (place == u"file" || place == u"missing") {
        QVERIFY(writeDraft(path, allFields(u"new "_s)));
        QCOMPARE(readDraft(path), allFields(u"new "_s));
    }
}

// Programs started together each make the draft's folder: one that finds it made by another in
// the meantime goes on with it.
void TestDraft::folderMadeByTwoAtOnce() {
    constexpr int rounds = 100;
    constexpr int writers = 4;
    QTemporaryDir dir;
    std::atomic<int> failed = 0;
    for (int round = 0; round < rounds; ++round) {
        const QString folder = dir.filePath(u"%1/sample-request"_s.arg(round));
        std::latch together(writers);
        std::vector<std::jthread> programs;
        for (int writer = 0; writer < writers; ++writer)
            programs.emplace_back([&, writer] {
                together.arrive_and_wait();
                if (!writeDraft(folder + u"/draft-%1.json"_s.arg(writer), allFields(u"x"_s)))
                    ++failed;
            });
    }
    QCOMPARE(failed.load(), 0);
}

void TestDraft::fullDiskKeepsPreviousDraft() {
#ifdef Q_OS_UNIX
    QTemporaryDir dir;
    const QString path = dir.filePath(u"draft.json"_s);
    QVERIFY(writeDraft(path, allFields(u"kept "_s)));
    const QByteArray before = fileBytes(path);
    {
        // Every write past 64 bytes fails, as on a full disk.
        const FileSizeLimit limit(64);
        QVERIFY(limit.active());
        QVERIFY(!writeDraft(path, allFields(u"lost "_s)));
    }
    QCOMPARE(fileBytes(path), before);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{u"draft.json"_s});
#else
    QSKIP("no file size limit here");
#endif
}

void TestDraft::ownerAloneReadsIt() {
#ifdef Q_OS_UNIX
    QTemporaryDir dir;
    const QString folder = dir.filePath(u"data/sample-request"_s);
    const QString path = folder + u"/draft.json"_s;
    QVERIFY(writeDraft(path, allFields(u"a"_s)));
    QCOMPARE(modeOf(folder), mode_t(0700));
    QCOMPARE(modeOf(path), mode_t(0600));

    // A draft another program made readable to all is rewritten for its owner alone.
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                            QFile::ReadOther));
    QVERIFY(writeDraft(path, allFields(u"b"_s)));
    QCOMPARE(modeOf(path), mode_t(0600));
#else
    QSKIP("owner-only permissions are a Unix matter");
#endif
}

void TestDraft::livesInUserDataFolder_data() {
    QTest::addColumn<QString>("dataHome"); // XDG_DATA_HOME; "<temporary>" for an absolute one
    QTest::addColumn<QString>("folder");   // under the home folder unless absolute

    QTest::newRow("absolute") << u"<temporary>"_s << u"<temporary>/sample-request"_s;
    QTest::newRow("unset") << QString() << u".local/share/sample-request"_s;
    // Invalid by the XDG rules, so ignored: never the current folder or the program's.
    QTest::newRow("relative") << u"data"_s << u".local/share/sample-request"_s;
    QTest::newRow("relative, dot") << u"./data"_s << u".local/share/sample-request"_s;
    QTest::newRow("relative, dot dot") << u"../data"_s << u".local/share/sample-request"_s;
}

void TestDraft::livesInUserDataFolder() {
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    QFETCH(QString, dataHome);
    QFETCH(QString, folder);

    QTemporaryDir home;
    QTemporaryDir absolute;
    const auto restore = qScopeGuard([home = qgetenv("HOME"), data = qgetenv("XDG_DATA_HOME")] {
        qputenv("HOME", home);
        qputenv("XDG_DATA_HOME", data);
    });
    qputenv("HOME", QFile::encodeName(home.path()));
    dataHome.replace(u"<temporary>"_s, absolute.path());
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome));
    folder.replace(u"<temporary>"_s, absolute.path());
    if (QDir::isRelativePath(folder))
        folder = home.filePath(folder);
    QCoreApplication::setApplicationName(u"sample-request"_s);
    QCOMPARE(draftFilePath(), folder + u"/draft.json"_s);
#else
    QSKIP("XDG_DATA_HOME names the folder on Linux only");
#endif
}

QTEST_GUILESS_MAIN(TestDraft)
#include "tst_draft.moc"
