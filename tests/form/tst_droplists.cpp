// The drop-down lists: wide enough to read their longest item, never wider than the screen, and
// measured anew whenever a list is filled.
#include "FormFixture.h"
#include "form/Fonts.h"
#include "form/TrySetStyle.h"
#include "form/WidestText.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QScreen>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

const QString longModel = u"SRX-M990 超低阻值合金采样电阻 2512 1mΩ（新品）"_s;

// The sample document with other models and other cities for Shanghai.
QByteArray withModelsAndCities(const QString& models, const QString& shanghaiCities) {
    QByteArray config = sampleConfig();
    config.replace("NV-100|NV-200|NV-300", models.toUtf8());
    config.replace("Huangpu|Xuhui", shanghaiCities.toUtf8());
    return config;
}

QStringList numbered(const QString& stem, int count) {
    QStringList items;
    for (int i = 1; i <= count; ++i)
        items << stem + QString::number(i);
    return items;
}

// The frame of the open list, on the screen.
QRect openList(QComboBox* combo) {
    combo->showPopup();
    QWidget* frame = combo->view()->window();
    if (!QTest::qWaitForWindowExposed(frame))
        return {};
    return frame->geometry();
}

} // namespace

class TestDropLists : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void widestText_data();
    void widestText();
    void listShowsItsLongestItem_data();
    void listShowsItsLongestItem();
    void cityListFollowsTheProvince();
};

void TestDropLists::initTestCase() {
    // The program's look: its frames and scroll bar take room from the items.
    QApplication::setFont(formFont());
    RecordingMessageBoxes boxes;
    QVERIFY(TrySetStyle(*qApp, u"Metropolis UI Blue"_s, boxes));
}

void TestDropLists::widestText_data() {
    QTest::addColumn<QStringList>("items");
    QTest::newRow("none") << QStringList();
    QTest::newRow("one empty item") << QStringList{QString()};
    QTest::newRow("fewer but wider characters")
        << QStringList{u"iiiiiiiiiiii"_s, u"超低阻值电阻"_s, u"WWW"_s};
    QTest::newRow("the longest last") << QStringList{u"NV-100"_s, u"NV-200"_s, longModel};
    QTest::newRow("kerned pairs") << QStringList{u"AVAVAVAVAV"_s, u"Tototototo"_s, u"WWWWWWWW"_s};
    QTest::newRow("outside the basic plane") << QStringList{u"ab"_s, u"𠀀𠀁"_s, u"abc"_s};
    // As the cities grow: thousands of names whose lengths differ by their numbers.
    QTest::newRow("thousands of cities")
        << numbered(u"石家庄市"_s, 3000) + numbered(u"Lhasa"_s, 3000) + numbered(u"伊犁"_s, 3000);
}

void TestDropLists::widestText() {
    QFETCH(QStringList, items);
    const QFontMetrics metrics(formFont());
    int widest = -1;
    for (const QString& item : items)
        widest = std::max(widest, metrics.horizontalAdvance(item));

    const qsizetype found = ::widestText(items, metrics);
    if (items.isEmpty())
        QCOMPARE(found, -1);
    else
        QCOMPARE(metrics.horizontalAdvance(items.at(found)), widest);
}

void TestDropLists::listShowsItsLongestItem_data() {
    QTest::addColumn<QStringList>("models");
    QTest::newRow("short items: as wide as the field") << QStringList{u"NV-100"_s, u"NV-200"_s};
    QTest::newRow("a long item") << QStringList{u"NV-100"_s, longModel, u"NV-300"_s};
    QTest::newRow("a long item below a scroll bar")
        << numbered(u"NV-"_s, 20) + QStringList{longModel};
    QTest::newRow("an item wider than the screen")
        << QStringList{u"NV-100"_s, longModel.repeated(20)};
}

void TestDropLists::listShowsItsLongestItem() {
    QFETCH(QStringList, models);
    FormFixture fixture(withModelsAndCities(models.join(u'|'), u"Huangpu"_s));
    TForm_Main& form = fixture.createForm();
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QComboBox* combo = form.cbb_Model;
    const QRect field = combo->geometry();

    const QRect list = openList(combo);
    QVERIFY(combo->view()->isVisible());
    const QRect screen = combo->screen()->availableGeometry();
    // Where on the screen is the toolkit's business (the offscreen platform shifts a popup at the
    // screen's edge by its frame); how wide is ours.
    QVERIFY2(list.width() <= screen.width(), qPrintable(QString::number(list.width())));
    QVERIFY(list.width() >= field.width());
    QCOMPARE(combo->geometry(), field);

    // Every item has the room it asks for beside the scroll bar, unless the screen is too narrow
    // for it; then the list takes the whole width.
    QAbstractItemView* view = combo->view();
    const int viewportRight = view->viewport()->rect().right();
    for (int row = 0; row < combo->count(); ++row) {
        const QModelIndex index = combo->model()->index(row, 0);
        const QRect item = view->visualRect(index);
        const int given = std::min(item.right(), viewportRight) - item.left() + 1;
        const int wanted = view->sizeHintForIndex(index).width();
        QVERIFY2(given >= wanted || list.width() == screen.width(),
                 qPrintable(u"%1: %2 of %3"_s.arg(combo->itemText(row)).arg(given).arg(wanted)));
    }
    combo->hidePopup();
}

void TestDropLists::cityListFollowsTheProvince() {
    const QString longCity = u"克孜勒苏柯尔克孜自治州阿合奇县哈拉奇乡"_s.repeated(2);
    FormFixture fixture(withModelsAndCities(u"NV-100"_s, u"Huangpu|"_s + longCity));
    TForm_Main& form = fixture.createForm();
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QComboBox* cities = form.cbb_Region2;
    const int fieldWidth = cities->width();

    QCOMPARE(openList(cities).width(), fieldWidth);
    cities->hidePopup();
    form.cbb_Region1->setCurrentIndex(2); // Shanghai
    QVERIFY(openList(cities).width() > fieldWidth);
    cities->hidePopup();
    form.cbb_Region1->setCurrentIndex(0);
    QCOMPARE(openList(cities).width(), fieldWidth);
    cities->hidePopup();
}

QTEST_MAIN(TestDropLists)
#include "tst_droplists.moc"
