#pragma once

// What the tests of settings/ share: the documents of tests/fixtures/settings/, copied into a
// test's own folder before anything is saved, and the outcome of loading one.
#include "settings/SettingsDocument.h"
#include "support/FileBytes.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <stdexcept>

inline QString fixture(const QString& name) {
    return QStringLiteral(TEST_FIXTURES_DIR "/settings/") + name;
}

// A copy of a fixture in the test's own folder, so that saving never touches the source tree.
inline QString copyOf(const QString& folder, const QString& fixtureName) {
    const QString path = QDir(folder).filePath(QStringLiteral("config.xml"));
    QFile::remove(path);
    if (!QFile::copy(fixture(fixtureName), path))
        return {};
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    return path;
}

inline QString copyOf(const QTemporaryDir& dir, const QString& fixtureName) {
    return copyOf(dir.path(), fixtureName);
}

// The error text of `action`, or an empty text when it raised none.
template <typename Action> QString errorOf(Action action) {
    try {
        action();
    } catch (const std::runtime_error& error) {
        return QString::fromUtf8(error.what());
    }
    return {};
}

inline constexpr unsigned int parseOptions = pugi::parse_default | pugi::parse_comments |
                                             pugi::parse_pi | pugi::parse_declaration |
                                             pugi::parse_doctype;

// The whole tree in one line, for comparing two documents node by node.
inline QByteArray rawText(const pugi::xml_document& document) {
    struct Writer final : pugi::xml_writer {
        QByteArray bytes;
        void write(const void* data, size_t size) override {
            bytes.append(static_cast<const char*>(data), static_cast<qsizetype>(size));
        }
    } writer;
    document.save(writer, "", pugi::format_raw, pugi::encoding_utf8);
    return writer.bytes;
}

inline QDateTime at(int year, int month, int day, int hour, int minute, int second = 0) {
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second));
}

// Loads the file and checks the outcome: no error and a SAMPLE element, or an error holding
// every one of `expectedParts` and an empty document.
inline void checkLoad(const QString& fileName, const QStringList& expectedParts) {
    SettingsDocument settings;
    const QString error = errorOf([&] { settings.load(fileName); });
    QCOMPARE(settings.fileName(), fileName);
    if (expectedParts.isEmpty()) {
        QCOMPARE(error, QString());
        QVERIFY(settings.root());
        return;
    }
    for (const QString& part : expectedParts)
        QVERIFY2(error.contains(part), qPrintable(error));
    // Nothing half-parsed stays behind for a later save to write over the file.
    QVERIFY(!settings.root());
    QVERIFY(!settings.document().first_child());
}

inline QStringList positionParts(int line, int column) {
    return {QStringLiteral("第 %1 行").arg(line), QStringLiteral("第 %1 列").arg(column)};
}
