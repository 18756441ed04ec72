// Outside text as we show it: every control character a terminal or a display would obey made
// visible, hostile sizes bounded, and a tooltip that Qt cannot take for markup.
#include "settings/OutsideText.h"

#include <QTest>
#include <QTextDocument>

using namespace Qt::StringLiterals;

class TestOutsideText : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void visibleControls_data();
    void visibleControls();
    void boundedNeverSplitsAPair();
    void shownLinesBounded_data();
    void shownLinesBounded();
    void toolTipSaysWhatTheTextSays_data();
    void toolTipSaysWhatTheTextSays();
    void hugeTextShowsAFewLines();
};

void TestOutsideText::visibleControls_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown"); // LineBreaks::Shown
    QTest::addColumn<QString>("kept");  // LineBreaks::Kept
    QTest::newRow("plain Chinese and markup stay")
        << u"星河<b>电子</b> & Co"_s << u"星河<b>电子</b> & Co"_s << u"星河<b>电子</b> & Co"_s;
    QTest::newRow("clear screen") << u"a\x1b[2Jb"_s << u"a␛[2Jb"_s << u"a␛[2Jb"_s;
    QTest::newRow("OSC 52 clipboard write")
        << u"\x1b]52;c;ZWNobyBoaQ==\x07"_s << u"␛]52;c;ZWNobyBoaQ==␇"_s
        << u"␛]52;c;ZWNobyBoaQ==␇"_s;
    // The _s literal carries its length, so the NUL inside it reaches the function instead of
    // ending the string.
    QTest::newRow("NUL and DEL") << QString(u"a\0b\x7f"_s) << u"a␀b␡"_s << u"a␀b␡"_s;
    QTest::newRow("C1 CSI and NEL")
        << u"x\u009b2J\u0085"_s << u"x\\x9b2J\\x85"_s << u"x\\x9b2J\\x85"_s;
    // The one row where the modes differ: Kept turns CR LF into a bare LF and leaves LF and tab
    // alone, but a CR without LF is still made visible.
    QTest::newRow("line breaks and tab")
        << u"a\r\nb\nc\td\re"_s << u"a␍␊b␊c␉d␍e"_s << u"a\nb\nc\td␍e"_s;
    QTest::newRow("right-to-left override and isolate")
        << u"invoice\u202Efdp.exe\u2067"_s << u"invoice\\u202efdp.exe\\u2067"_s
        << u"invoice\\u202efdp.exe\\u2067"_s;
    QTest::newRow("line separator") << u"a\u2028b"_s << u"a\\u2028b"_s << u"a\\u2028b"_s;
    QTest::newRow("emoji pair untouched") << u"😀\x1b"_s << u"😀␛"_s << u"😀␛"_s;
}

void TestOutsideText::visibleControls() {
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QFETCH(QString, kept);
    // The :: is needed because this slot has the same name as the function it tests and hides it.
    QCOMPARE(::visibleControls(text, LineBreaks::Shown), shown);
    QCOMPARE(::visibleControls(text, LineBreaks::Kept), kept);
    // A one-line quote in a message of ours shows the same.
    QCOMPARE(outsideText(text), shown);
}

void TestOutsideText::boundedNeverSplitsAPair() {
    // Each face is a surrogate pair, so this string holds 200 UTF-16 units but 100 characters.
    const QString faces = QString(u"😀"_s).repeated(100);
    // The limit counts characters: 100 faces pass a limit of 100 whole, and the ellipsis added to
    // a cut text comes on top of the limit.
    QCOMPARE(boundedText(faces, 100), faces);
    QCOMPARE(boundedText(faces, 3), u"😀😀😀…"_s);
    QCOMPARE(outsideText(faces), QString(u"😀"_s).repeated(80) + u"…"_s);
    // A charset name read as bytes: C1 bytes are controls too.
    QCOMPARE(outsideText(QByteArrayView("gb\x9b"
                                        "2312")),
             u"gb\\x9b2312"_s);
}

void TestOutsideText::shownLinesBounded_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::newRow("short text as it is") << u"第一行\r\n第二行"_s << u"第一行\n第二行"_s;
    QTest::newRow("lines beyond the third") << u"1\n2\n3\n4\n5"_s << u"1\n2\n3\n…"_s;
    QTest::newRow("a long line cut")
        << QString(25, u'x') + u"\n2"_s << QString(20, u'x') + u"…\n2"_s;
    QTest::newRow("a trailing line break") << u"1\n2\n"_s << u"1\n2"_s;
    QTest::newRow("controls in a line") << u"a\x1b[31m\tb"_s << u"a␛[31m\tb"_s;
}

void TestOutsideText::shownLinesBounded() {
    QFETCH(QString, text);
    QFETCH(QString, shown);
    // Three lines of 20 characters at most, the limits the rows are written for: 25 x's become 20
    // and an ellipsis.
    QCOMPARE(shownLines(text, 3, 20), shown);
}

void TestOutsideText::toolTipSaysWhatTheTextSays_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("tip");
    const QString open = u"<p style='white-space:pre-wrap'>"_s;
    QTest::newRow("a picture's markup")
        << u"<img src=/dev/zero>"_s << open + u"&lt;img src=/dev/zero&gt;</p>"_s;
    // The ampersand is escaped too, so an entity in the text is shown as it was written rather
    // than as the character it names.
    QTest::newRow("bold and an entity")
        << u"<b>bold</b> &amp;"_s << open + u"&lt;b&gt;bold&lt;/b&gt; &amp;amp;</p>"_s;
    QTest::newRow("an ESC sequence") << u"\x1b]52;c;aGk=\x07"_s << open + u"␛]52;c;aGk=␇</p>"_s;
    QTest::newRow("nothing, no tooltip") << QString() << QString();
}

void TestOutsideText::toolTipSaysWhatTheTextSays() {
    QFETCH(QString, text);
    QFETCH(QString, tip);
    QCOMPARE(toolTipText(text), tip);
    // Qt guesses whether a tooltip is markup; were the guess no, the user would read the escapes
    // themselves.
    QVERIFY(tip.isEmpty() || Qt::mightBeRichText(tip));
}

void TestOutsideText::hugeTextShowsAFewLines() {
    // Ten megabytes in one line, and a hundred thousand lines: a few hundred characters shown.
    for (const QString& huge : {QString(10'000'000, u'x'), QString(u"行\n"_s).repeated(100'000)}) {
        QVERIFY(shownLine(huge).size() <= 201);
        // The default limits apply here, and the bound comes to 3614 units for ten million x's and
        // for 200,000 units of short lines alike.
        QVERIFY(shownLines(huge).size() <= 12 * 301 + 2);
        const QString tip = toolTipText(huge);
        QVERIFY(tip.size() < 2000);
        QVERIFY(tip.count(u'\n') <= 8);
    }
}

QTEST_GUILESS_MAIN(TestOutsideText)
#include "tst_outsidetext.moc"
