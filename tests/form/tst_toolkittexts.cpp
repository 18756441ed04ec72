// The toolkit's own texts (the OK of a message box, the context menu of a field) in the user's
// language, and in Chinese where the toolkit has no translation for it.
#include "FormFixture.h"
#include "form/MainFrmLayoutTable.h"
#include "ui/QtMessageBoxes.h"
#include "ui/ToolkitTranslation.h"

#include <QAccessible>
#include <QApplication>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTranslator>
#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// A menu entry as it reads: without its mnemonic and its shortcut.
QString entryText(QString text) {
    text = text.section(u'\t', 0, 0);
    static const QRegularExpression mnemonic(uR"(\(&.\)|&)"_s);
    return text.remove(mnemonic);
}

} // namespace

class TestToolkitTexts : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void interfaceLanguage_data();
    void interfaceLanguage();
    void deployedBesideTheProgram();
    void windowSpeaksChinese();
};

void TestToolkitTexts::interfaceLanguage_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("undo"); // the line edit's "&Undo" as the user reads it
    QTest::newRow("Simplified Chinese") << u"zh_CN"_s << u"撤消(&U)"_s;
    QTest::newRow("Traditional Chinese") << u"zh_TW"_s << u"復原(&U)"_s;
    QTest::newRow("German") << u"de_DE"_s << u"&Rückgängig"_s;
    QTest::newRow("English, the toolkit's own") << u"en_US"_s << u"&Undo"_s;
    QTest::newRow("Thai, not translated") << u"th_TH"_s << u"撤消(&U)"_s;
    QTest::newRow("C") << u"C"_s << u"撤消(&U)"_s;
}

void TestToolkitTexts::interfaceLanguage() {
    QFETCH(QString, locale);
    QFETCH(QString, undo);
    // A folder without translations before the one that has them, as beside a Linux build.
    const QTemporaryDir empty;
    QTranslator translator;
    loadToolkitTranslation(translator, QLocale(locale),
                           {empty.path(), QLibraryInfo::path(QLibraryInfo::TranslationsPath)});
    const QString translated = translator.translate("QLineEdit", "&Undo");
    QCOMPARE(translated.isEmpty() ? u"&Undo"_s : translated, undo);
}

void TestToolkitTexts::deployedBesideTheProgram() {
    // windeployqt merges the modules' translations into one qt_<language>.qm.
    const QTemporaryDir deployment;
    QVERIFY(QFile::copy(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + u"/qtbase_zh_CN.qm"_s,
                        deployment.filePath(u"qt_zh_CN.qm"_s)));
    QTranslator translator;
    QVERIFY(loadToolkitTranslation(translator, QLocale(u"zh_CN"_s), {deployment.path()}));
    QCOMPARE(translator.translate("QPlatformTheme", "OK"), u"确定"_s);
}

void TestToolkitTexts::windowSpeaksChinese() {
    // The tests run in the C locale, which the toolkit has no translation for.
    installToolkitTranslation(*qApp);

    FormFixture fixture(sampleConfig());
    TForm_Main& form = fixture.createForm();
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    std::unique_ptr<QMenu> menu(form.edt_Company->createStandardContextMenu());
    QStringList entries;
    for (const QAction* action : menu->actions()) {
        if (!action->isSeparator())
            entries << entryText(action->text());
    }
    QCOMPARE(entries, (QStringList{u"撤消"_s, u"重做"_s, u"剪切"_s, u"复制"_s, u"粘贴"_s, u"删除"_s,
                                   u"全选"_s}));

    // The message boxes the program shows: a Chinese button, and the text for a screen reader.
    QtMessageBoxes boxes(formtable::windowTitleText());
    boxes.setWindow(&form);
    QString button;
    QString announced;
    QTimer closer;
    connect(&closer, &QTimer::timeout, &form, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        closer.stop();
        button = box->buttons().value(0)->text();
        announced = QAccessible::queryAccessibleInterface(box)->text(QAccessible::Value);
        box->accept();
    });
    closer.start(20);
    boxes.information(u"申请数量不可为空"_s);
    QCOMPARE(button, u"确定"_s);
    QCOMPARE(announced, u"申请数量不可为空"_s);
}

QTEST_MAIN(TestToolkitTexts)
#include "tst_toolkittexts.moc"
