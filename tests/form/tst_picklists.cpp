// The pick lists: filling from config.xml at start, the city cascade, and what the
// user sees when the document is missing or broken.
#include "FormFixture.h"
#include "settings/DateTimeValue.h"
#include "settings/SettingsDocument.h"

#include <QComboBox>
#include <QLineEdit>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Reads the texts in index order. A combo without entries gives an empty list, which is not equal
// to a list holding one empty text; the cascade rows depend on that difference.
QStringList itemsOf(const QComboBox* combo) {
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

// A document whose CBB_REGION holds the given children.
QByteArray withRegions(const QByteArray& regionItems, const QByteArray& children) {
    // Both arguments are pasted in unescaped, so they must already be valid XML: the first as an
    // attribute value, the second as markup. The four other lists get one entry each, because a
    // missing one would stop the filling before the regions.
    return "<SAMPLE><COMBOBOXS>"
           "<CBB_MODEL items=\"A\"/><CBB_PERSON items=\"B\"/><CBB_PURPOSE items=\"C\"/>"
           "<CBB_DUTY items=\"D\"/>"
           "<CBB_REGION items=\"" +
           regionItems + "\">" + children + "</CBB_REGION></COMBOBOXS></SAMPLE>";
}

// Latin letters come as key presses, Chinese through the input method, as on a real keyboard.
void typeText(QWidget* editor, const QString& text) {
    // Goes by UTF-16 unit, so a character that needs a surrogate pair would arrive as two halves;
    // the texts used here have none.
    for (const QChar character : text) {
        if (character.unicode() < 0x80) {
            QTest::keyClick(editor, character.toLatin1());
        } else {
            QInputMethodEvent input;
            // Only a commit string is set, with no composing stage. sendEvent delivers it at once,
            // so the editor has taken this character before the next one is sent.
            input.setCommitString(QString(character));
            QApplication::sendEvent(editor, &input);
        }
    }
}

} // namespace

class TestPickLists : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void listsFilledAtStart();
    void brokenDocument_data();
    void brokenDocument();
    void cascade_data();
    void cascade();
    void typingInProvince_data();
    void typingInProvince();
    void lastSendTimeRead_data();
    void lastSendTimeRead();
};

void TestPickLists::listsFilledAtStart() {
    FormFixture fixture(sampleConfig());
    TForm_Main& form = fixture.createForm();
    QCOMPARE(fixture.boxes.count(), 0);
    QCOMPARE(itemsOf(form.cbb_Model), (QStringList{u"NV-100"_s, u"NV-200"_s, u"NV-300"_s}));
    QCOMPARE(form.cbb_Model->currentText(), u"NV-100"_s);
    QCOMPARE(itemsOf(form.cbb_Person), (QStringList{u"国有企业"_s, u"民营企业"_s}));
    QCOMPARE(form.cbb_Purpose->currentText(), u"研发"_s);
    QCOMPARE(form.cbb_Duty->currentText(), u"工程师"_s);
    QCOMPARE(form.cbb_Region1->currentText(), u"河北省"_s);
    // The cities follow the province selected at start.
    QCOMPARE(itemsOf(form.cbb_Region2), (QStringList{u"石家庄市"_s, u"唐山市"_s}));
    QCOMPARE(form.cbb_Region2->currentText(), u"石家庄市"_s);
    QCOMPARE(form.edt__Region3->text(), QString());

    // Picking another province from the list refills the cities.
    QTest::keyClick(form.cbb_Region1, Qt::Key_Down);
    QCOMPARE(form.cbb_Region1->currentText(), u"山西省"_s);
    QCOMPARE(itemsOf(form.cbb_Region2), QStringList{u"太原市"_s});

    // An empty list is one empty entry, selected.
    FormFixture empty(withRegions("", ""));
    QCOMPARE(empty.boxes.count(), 0);
    TForm_Main& emptyForm = empty.createForm();
    QCOMPARE(itemsOf(emptyForm.cbb_Region1), QStringList{QString()});
    QCOMPARE(emptyForm.cbb_Region1->currentIndex(), 0);
}

void TestPickLists::brokenDocument_data() {
    QTest::addColumn<QByteArray>("config");
    // A fragment that the error message must contain, so the full wording may change without
    // breaking the rows.
    QTest::addColumn<QString>("reported");
    QTest::addColumn<QStringList>("filledLists");

    QTest::newRow("missing file") << QByteArray() << u"config.xml"_s << QStringList();
    // The closing SAMPLE tag stands on the third line while COMBOBOXS is still open, hence the
    // line number expected in the message.
    QTest::newRow("malformed") << QByteArrayLiteral("<SAMPLE>\n<COMBOBOXS>\n</SAMPLE>")
                               << u"第 3 行"_s << QStringList();
    QTest::newRow("no SAMPLE") << QByteArrayLiteral("<OTHER/>") << u"SAMPLE"_s << QStringList();
    QTest::newRow("no COMBOBOXS") << QByteArrayLiteral("<SAMPLE><LISTS/></SAMPLE>")
                                  << u"COMBOBOXS"_s << QStringList();
    // CBB_DUTY and CBB_REGION are present here, yet only the model and person lists are expected:
    // filling stops at the first missing list and does not skip over it.
    QTest::newRow("no CBB_PURPOSE")
        << QByteArrayLiteral("<SAMPLE><COMBOBOXS><CBB_MODEL items=\"A|B\"/>"
                             "<CBB_PERSON items=\"P\"/><CBB_DUTY items=\"D\"/>"
                             "<CBB_REGION items=\"R\"/></COMBOBOXS></SAMPLE>")
        << u"CBB_PURPOSE"_s << QStringList{u"cbb_Model"_s, u"cbb_Person"_s};
    // The region list is filled last, so all four other lists are complete by the time it is
    // missed.
    QTest::newRow("no CBB_REGION")
        << QByteArrayLiteral("<SAMPLE><COMBOBOXS><CBB_MODEL items=\"A\"/><CBB_PERSON items=\"P\"/>"
                             "<CBB_PURPOSE items=\"U\"/><CBB_DUTY items=\"D\"/>"
                             "</COMBOBOXS></SAMPLE>")
        << u"CBB_REGION"_s
        << QStringList{u"cbb_Model"_s, u"cbb_Person"_s, u"cbb_Purpose"_s, u"cbb_Duty"_s};
}

void TestPickLists::brokenDocument() {
    QFETCH(QByteArray, config);
    QFETCH(QString, reported);
    QFETCH(QStringList, filledLists);

    FormFixture fixture(config);
    TForm_Main& form = fixture.createForm();
    // One error only, even where several lists are left unfilled.
    QCOMPARE(fixture.boxes.errors.size(), 1);
    QVERIFY2(fixture.boxes.errors.first().contains(reported),
             qPrintable(fixture.boxes.errors.first()));
    QCOMPARE(fixture.boxes.informations.size(), 0);

    // Lists filled before the failing step stay filled; the rest keep their initial texts.
    for (QComboBox* combo : {form.cbb_Model, form.cbb_Person, form.cbb_Purpose, form.cbb_Duty}) {
        const bool filled = filledLists.contains(combo->objectName());
        QCOMPARE(combo->count() > 0, filled);
        // A combo without entries can still show a text, since its edit field keeps what it was
        // given. That is why both the count and the text are checked.
        if (!filled)
            QCOMPARE(combo->currentText(),
                     combo == form.cbb_Model ? u"cbb_Model"_s : u"ComboBox1"_s);
    }
    // Holds for every row, including the one whose document does have a region list, because that
    // step is never reached.
    QCOMPARE(form.cbb_Region1->currentText(), u"ComboBox1"_s);

    // Without the document, the window still opens and the resend interval does not hold
    // the first request back.
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // The values are in days, so the factor 1440 turns the difference into minutes. The millionth
    // of a minute taken off 5 absorbs rounding in the floating-point subtraction.
    QVERIFY((toDateTimeValue(fixture.clock.now()) - form.lastSendDaysSince1899()) * 1440 >
            5 - 1e-6);

    // Changing the province says what is missing instead of failing.
    fixture.boxes.clear();
    // With the whole text selected, the single key replaces it in one edit. Clearing first and
    // then typing would be two changes and could report twice.
    form.cbb_Region1->lineEdit()->selectAll();
    QTest::keyClicks(form.cbb_Region1->lineEdit(), u"X"_s);
    QCOMPARE(form.cbb_Region2->currentText(), QString());
    // Only a document that still has its region list can answer without an error.
    const bool regionsReachable = reported == u"CBB_PURPOSE"_s;
    // In the CBB_PURPOSE row the region element is found but has no children, so "X" simply has no
    // cities and nothing is reported.
    QCOMPARE(fixture.boxes.errors.size(), regionsReachable ? 0 : 1);
    QVERIFY(form.isVisible());
}

void TestPickLists::cascade_data() {
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<QString>("province");
    QTest::addColumn<QStringList>("cities");

    QTest::newRow("first of two with the same parentText")
        << withRegions("P",
                       "<C parentText=\"P\" items=\"one|two\"/><C parentText=\"P\" items=\"x\"/>")
        << u"P"_s << QStringList{u"one"_s, u"two"_s};
    // The list offers both letters, so the typed "p" is an entry in its own right. The only child
    // belongs to "P", and the cities stay empty.
    QTest::newRow("exact case") << withRegions("p|P", "<C parentText=\"P\" items=\"upper\"/>")
                                << u"p"_s << QStringList();
    QTest::newRow("nothing matches")
        << withRegions("P", "<C parentText=\"Q\" items=\"q\"/>") << u"P"_s << QStringList();
    // A missing parentText compares as an empty text. The first child has "P" and is passed over;
    // the second equals the empty province and supplies its two cities.
    QTest::newRow("empty province takes the child without parentText")
        << withRegions("P", "<C parentText=\"P\" items=\"p\"/><C items=\"none|given\"/>")
        << QString() << QStringList{u"none"_s, u"given"_s};
    QTest::newRow("empty province, no such child")
        << withRegions("P", "<C parentText=\"P\" items=\"p\"/>") << QString() << QStringList();
    // The comment has neither attribute, so it matches the empty province before the C element is
    // looked at. Its missing items read as an empty text, which gives one empty entry, and "late"
    // is never used.
    QTest::newRow("a comment counts as a child without attributes")
        << withRegions("P", "<!-- cities --><C items=\"late\"/>") << QString()
        << QStringList{QString()};
    QTest::newRow("so does text") << withRegions("P", "text<C items=\"late\"/>") << QString()
                                  << QStringList{QString()};
    QTest::newRow("a processing instruction too")
        << withRegions("P", "<?note x?><C items=\"late\"/>") << QString() << QStringList{QString()};
    QTest::newRow("whitespace is no child")
        << withRegions("P", "\n\t <C items=\"first\"/>") << QString() << QStringList{u"first"_s};
    // The empty parentText of the comment differs from "P", so the search goes on to the element
    // behind it.
    QTest::newRow("a comment does not match a province")
        << withRegions("P", "<!-- c --><C parentText=\"P\" items=\"p1|p2\"/>") << u"P"_s
        << QStringList{u"p1"_s, u"p2"_s};
    // Elements are found by their local names: n:CBB_REGION and n:C count just as the unprefixed
    // lists beside them do.
    QTest::newRow("prefixed element names")
        << QByteArrayLiteral(
               "<n:SAMPLE xmlns:n=\"urn:n\"><n:COMBOBOXS><CBB_MODEL items=\"A\"/>"
               "<CBB_PERSON items=\"B\"/><CBB_PURPOSE items=\"C\"/><CBB_DUTY items=\"D\"/>"
               "<n:CBB_REGION items=\"P\"><n:C parentText=\"P\" items=\"p\"/>"
               "</n:CBB_REGION></n:COMBOBOXS></n:SAMPLE>")
        << u"P"_s << QStringList{u"p"_s};
}

void TestPickLists::cascade() {
    QFETCH(QByteArray, config);
    QFETCH(QString, province);
    QFETCH(QStringList, cities);

    FormFixture fixture(config);
    TForm_Main& form = fixture.createForm();
    QCOMPARE(fixture.boxes.count(), 0);

    // The user clears the province and types the one of the row.
    QLineEdit* editor = form.cbb_Region1->lineEdit();
    editor->selectAll();
    // Leaves the field really empty, which is the whole input for the rows with an empty province.
    QTest::keyClick(editor, Qt::Key_Backspace);
    if (!province.isEmpty())
        QTest::keyClicks(editor, province);
    // Checked before the cities, since completion could have changed the typed text and the cities
    // follow what the field finally holds.
    QCOMPARE(form.cbb_Region1->currentText(), province);
    QCOMPARE(itemsOf(form.cbb_Region2), cities);
    // value(0) gives an empty text for an empty list, so this one line covers both cases: the
    // first city is selected, or the field is blank.
    QCOMPARE(form.cbb_Region2->currentText(), cities.value(0));
    // A province without cities is a normal result and must not open a message box.
    QCOMPARE(fixture.boxes.count(), 0);
}

void TestPickLists::typingInProvince_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("province");
    QTest::addColumn<QStringList>("cities");
    // Typed in lower case, the text takes on the spelling of the entry. The cities are looked up
    // by exact case, so they appear only because "sh" became "Shanghai".
    QTest::newRow("completed from the first characters")
        << u"sh"_s << u"Shanghai"_s << QStringList{u"Huangpu"_s, u"Xuhui"_s};
    QTest::newRow("completed in Chinese") << u"山"_s << u"山西省"_s << QStringList{u"太原市"_s};
    QTest::newRow("text that begins no item stays") << u"Zh"_s << u"Zh"_s << QStringList();
}

void TestPickLists::typingInProvince() {
    QFETCH(QString, typed);
    QFETCH(QString, province);
    QFETCH(QStringList, cities);

    FormFixture fixture(sampleConfig());
    TForm_Main& form = fixture.createForm();
    form.show();
    form.activateWindow();
    // The keys are meant to reach a field that really has the focus, as with a user, and setFocus
    // takes effect only in an active window.
    QVERIFY(QTest::qWaitForWindowActive(&form));
    form.cbb_Region1->setFocus();
    QLineEdit* editor = form.cbb_Region1->lineEdit();
    editor->selectAll();
    QTest::keyClick(editor, Qt::Key_Delete);
    // The sample has no child for an empty province, so clearing the field empties the cities and
    // any found later come from the typing.
    QCOMPARE(form.cbb_Region2->count(), 0);
    typeText(editor, typed);
    QCOMPARE(form.cbb_Region1->currentText(), province);
    QCOMPARE(itemsOf(form.cbb_Region2), cities);

    // Deleting characters is a change too.
    QTest::keyClick(editor, Qt::Key_End);
    // End first drops the selection that completion leaves on the added part; otherwise Backspace
    // would remove that whole part. Now "Shanghai" becomes "Shangha", which is not completed again
    // and has no cities.
    QTest::keyClick(editor, Qt::Key_Backspace);
    QCOMPARE(form.cbb_Region2->count(), 0);
    QCOMPARE(fixture.boxes.count(), 0);
}

void TestPickLists::lastSendTimeRead_data() {
    QTest::addColumn<QString>("locale");
    QTest::newRow("year first") << u"zh_CN"_s;
    QTest::newRow("day first") << u"de_DE"_s;
    QTest::newRow("month first") << u"en_US"_s;
}

void TestPickLists::lastSendTimeRead() {
    QFETCH(QString, locale);
    const QLocale previous;
    QLocale::setDefault(QLocale(locale));
    // A failing QCOMPARE returns early, so the guard is what keeps the row's locale from leaking
    // into later tests.
    const auto restore = qScopeGuard([&] { QLocale::setDefault(previous); });

    // A send recorded with a comment and unknown content in the file...
    QByteArray config = sampleConfig();
    // Relies on the sample opening with a bare SAMPLE tag. If nothing were replaced, the checks
    // for kept content below would fail.
    config.replace("<SAMPLE>", "<!-- kept --><SAMPLE owner=\"maker\"><EXTRA a=\"1\">text</EXTRA>");
    FormFixture fixture(config);
    // Day 15 cannot be a month, so a reader that swaps day and month gets no valid date and the
    // comparison fails.
    const QDateTime sent(QDate(2026, 12, 15), QTime(9, 58, 30));
    {
        // The document lives only in this block, so the form created below can know the time only
        // from the file.
        SettingsDocument document;
        document.load(fixture.configPath());
        // QLocale() is the default set above, so the time is recorded under the locale of the row.
        document.recordSend(sent, QLocale());
    }

    // ...is read back by the next start, whatever the order of the locale's dates.
    TForm_Main& form = fixture.createForm();
    QCOMPARE(fixture.boxes.count(), 0);
    // Exact to the second, so the 30 seconds must survive both the file and the conversion to
    // days.
    QCOMPARE(fromDateTimeValue(form.lastSendDaysSince1899()), sent);

    QFile file(fixture.configPath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray saved = file.readAll();
    for (const char* kept : {"<!-- kept -->", "owner=\"maker\"", "<EXTRA a=\"1\">text</EXTRA>"})
        QVERIFY2(saved.contains(kept), kept);

    // Without a readable time the first request may go at once: five minutes before now.
    FormFixture fresh(sampleConfig());
    TForm_Main& freshForm = fresh.createForm();
    // Days times 1440 times 60 are seconds, and five minutes make 300. Rounding removes the
    // floating-point remainder, so the comparison can be exact.
    QCOMPARE(qRound((toDateTimeValue(fresh.clock.now()) - freshForm.lastSendDaysSince1899()) *
                    1440 * 60),
             300);
}

QTEST_MAIN(TestPickLists)
#include "tst_picklists.moc"
