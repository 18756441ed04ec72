// Splitting a pick list's items at its delimiter: every piece kept, empty ones included.
#include "settings/SplitString.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Feeds each row's source to mySplitString with | as the delimiter and compares the list it fills
// with the expected pieces, order and count included.
class TestSplitString : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void splitString_data();
    void splitString();
};

void TestSplitString::splitString_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<QStringList>("pieces");
    QTest::newRow("three entries") << u"a|b|c"_s << QStringList{u"a"_s, u"b"_s, u"c"_s};
    QTest::newRow("no delimiter") << u"abc"_s << QStringList{u"abc"_s};
    // QCOMPARE takes a null QString and an empty one as equal, so QString() here stands for a
    // piece of length zero.
    QTest::newRow("empty source") << QString() << QStringList{QString()};
    QTest::newRow("two in a row") << u"a||b"_s << QStringList{u"a"_s, QString(), u"b"_s};
    QTest::newRow("leading and trailing") << u"|a|"_s << QStringList{QString(), u"a"_s, QString()};
    QTest::newRow("only the delimiter") << u"|"_s << QStringList{QString(), QString()};
}

void TestSplitString::splitString() {
    QFETCH(QString, source);
    QFETCH(QStringList, pieces);
    // Starts with an entry so that the comparison holds only if mySplitString drops what the list
    // held before.
    QStringList list{u"left over"_s};
    mySplitString(source, u"|"_s, list);
    QCOMPARE(list, pieces);
}

QTEST_GUILESS_MAIN(TestSplitString)
#include "tst_splitstring.moc"
