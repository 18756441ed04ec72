// The request window as the customer sees it: every control in its place, the tab walk,
// the digits-only fields, what a screen reader says of each field, the style and a clean close.
#include "FormFixture.h"
#include "form/StyleManager.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDirIterator>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

struct ControlRow {
    const char* name;
    const char* kind;
    const char* parent;
    QRect geometry;
    QString text;
    int fontPixels;
};

const QString mailbox = u"s@norvane.com"_s;

QList<ControlRow> controlTable() {
    return {
        {"Panel1", "QWidget", "Form_Main", {0, 0, 913, 130}, {}, 19},
        {"ScrollBox1", "QScrollArea", "Form_Main", {0, 130, 913, 619}, {}, 19},
        {"Label21",
         "QLabel",
         "Form_Main",
         {218, 755, 349, 25},
         u"以邮件形式发送到"_s + mailbox,
         19},
        {"Label27",
         "QLabel",
         "Form_Main",
         {218, 786, 569, 25},
         u"以若24小时未收到电话或邮件回复，请拨打电话0311-5550188咨询"_s,
         19},
        {"btn_SendEMail", "QPushButton", "Form_Main", {28, 766, 175, 41}, u"发送申请信息"_s, 19},
        {"Image1", "QLabel", "Panel1", {1, 1, 128, 128}, {}, 19},
        {"Label22",
         "QLabel",
         "Panel1",
         {162, 11, 630, 28},
         u"请您如实填写以下信息，并在填写完成后点击【发送申请信息】按钮"_s,
         21},
        {"Label23",
         "QLabel",
         "Panel1",
         {162, 50, 660, 28},
         u"以下信息会以电子邮件形式发送到我们的邮箱："_s + mailbox,
         21},
        {"Label24",
         "QLabel",
         "Panel1",
         {162, 87, 693, 28},
         u"我们在收到您的申请邮件后，会立即审核并以电话或电子邮件形式与您联系"_s,
         21},
        {"GroupBox1",
         "QGroupBox",
         "ScrollBox1Content",
         {26, 8, 839, 321},
         u"样品申请及应用信息"_s,
         19},
        {"GroupBox2", "QGroupBox", "ScrollBox1Content", {26, 351, 839, 338}, u"企业信息"_s, 19},
        {"GroupBox3", "QGroupBox", "ScrollBox1Content", {26, 707, 839, 178}, u"申请人信息"_s, 19},
        {"GroupBox4", "QGroupBox", "ScrollBox1Content", {26, 902, 839, 178}, u"其它信息"_s, 19},
        {"edt_ModelNode", "QLineEdit", "GroupBox1", {544, 44, 273, 33}, u"无"_s, 19},
        {"cbb_Model", "QComboBox", "GroupBox1", {128, 44, 273, 33}, u"cbb_Model"_s, 19},
        {"edt_Count", "QLineEdit", "GroupBox1", {128, 83, 273, 33}, u"1"_s, 19},
        {"edt_PrjectName",
         "QLineEdit",
         "GroupBox1",
         {128, 122, 689, 33},
         u"XXX设备研发/XXX项目实施等"_s,
         19},
        {"edt_Dur", "QLineEdit", "GroupBox1", {128, 265, 209, 33}, u"1"_s, 19},
        {"edt_Dosage", "QLineEdit", "GroupBox1", {544, 265, 233, 33}, u"500"_s, 19},
        {"mmo_Brief",
         "QPlainTextEdit",
         "GroupBox1",
         {128, 161, 689, 89},
         u"项目来源和内容简要说明\n"_s,
         19},
        {"cbb_Purpose", "QComboBox", "GroupBox1", {544, 83, 273, 33}, u"ComboBox1"_s, 19},
        {"edt_Company",
         "QLineEdit",
         "GroupBox2",
         {128, 47, 689, 33},
         u"请输入完整的企业名称"_s,
         19},
        {"edt_CompanyAddress", "QLineEdit", "GroupBox2", {128, 205, 689, 33}, {}, 19},
        {"cbb_Region1", "QComboBox", "GroupBox2", {128, 164, 201, 33}, u"ComboBox1"_s, 19},
        {"cbb_Region2", "QComboBox", "GroupBox2", {364, 164, 205, 33}, u"ComboBox1"_s, 19},
        {"edt_CompanyPhone", "QLineEdit", "GroupBox2", {128, 244, 273, 33}, {}, 19},
        {"edt_CompanyEMail", "QLineEdit", "GroupBox2", {544, 244, 273, 33}, {}, 19},
        {"edt_CompanyWeb", "QLineEdit", "GroupBox2", {128, 283, 689, 33}, u"http://www."_s, 19},
        {"cbb_Person", "QComboBox", "GroupBox2", {128, 125, 201, 33}, u"ComboBox1"_s, 19},
        {"edt__Region3", "QLineEdit", "GroupBox2", {592, 164, 225, 33}, {}, 19},
        {"edt_MainBusiness",
         "QLineEdit",
         "GroupBox2",
         {128, 86, 689, 33},
         u"一句话概况说明业务范围"_s,
         19},
        {"cbb_Duty", "QComboBox", "GroupBox3", {128, 81, 273, 33}, u"ComboBox1"_s, 19},
        {"edt_Phone", "QLineEdit", "GroupBox3", {544, 42, 273, 33}, {}, 19},
        {"edt_EMail", "QLineEdit", "GroupBox3", {544, 81, 273, 33}, {}, 19},
        {"edt_Proposer", "QLineEdit", "GroupBox3", {128, 42, 273, 33}, {}, 19},
        {"edt_Address",
         "QLineEdit",
         "GroupBox3",
         {128, 120, 689, 33},
         u"请填写从省开始的完整详细收货地址"_s,
         19},
        {"mmo_OtherInfo",
         "QPlainTextEdit",
         "GroupBox4",
         {128, 48, 689, 113},
         u"与申请样品有关的任何补充信息、补充说明\n"_s,
         19},
        {"Label2", "QLabel", "GroupBox1", {16, 47, 95, 25}, u"申请型号："_s, 19},
        {"Label3", "QLabel", "GroupBox1", {432, 47, 95, 25}, u"型号备注："_s, 19},
        {"Label4", "QLabel", "GroupBox1", {16, 86, 95, 25}, u"申请数量："_s, 19},
        {"Label28", "QLabel", "GroupBox1", {432, 86, 93, 25}, u"用      途："_s, 19},
        {"Label16", "QLabel", "GroupBox1", {16, 125, 95, 25}, u"项目名称："_s, 19},
        {"Label19", "QLabel", "GroupBox1", {16, 163, 95, 25}, u"项目介绍："_s, 19},
        {"Label17", "QLabel", "GroupBox1", {16, 268, 95, 25}, u"项目时间："_s, 19},
        {"Label25", "QLabel", "GroupBox1", {343, 268, 38, 25}, u"个月"_s, 19},
        {"Label18", "QLabel", "GroupBox1", {432, 268, 95, 25}, u"预计用量："_s, 19},
        {"Label26", "QLabel", "GroupBox1", {783, 268, 38, 25}, u"每年"_s, 19},
        {"Label1", "QLabel", "GroupBox2", {16, 50, 95, 25}, u"企业名称："_s, 19},
        {"Label20", "QLabel", "GroupBox2", {16, 89, 95, 25}, u"主营业务："_s, 19},
        {"Label14", "QLabel", "GroupBox2", {16, 128, 95, 25}, u"企业性质："_s, 19},
        {"Label10", "QLabel", "GroupBox2", {16, 167, 95, 25}, u"所属地区："_s, 19},
        {"Label9", "QLabel", "GroupBox2", {16, 208, 95, 25}, u"通讯地址："_s, 19},
        {"Label11", "QLabel", "GroupBox2", {16, 247, 95, 25}, u"座机号码："_s, 19},
        {"Label12", "QLabel", "GroupBox2", {432, 247, 95, 25}, u"电子邮箱："_s, 19},
        {"Label13", "QLabel", "GroupBox2", {16, 286, 95, 25}, u"企业网址："_s, 19},
        {"Label5", "QLabel", "GroupBox3", {16, 45, 76, 25}, u"申请人："_s, 19},
        {"Label6", "QLabel", "GroupBox3", {432, 45, 95, 25}, u"联系电话："_s, 19},
        {"Label7", "QLabel", "GroupBox3", {16, 84, 57, 25}, u"职位："_s, 19},
        {"Label8", "QLabel", "GroupBox3", {432, 84, 95, 25}, u"邮箱地址："_s, 19},
        {"Label15", "QLabel", "GroupBox3", {16, 123, 95, 25}, u"收货地址："_s, 19},
        {"Label32", "QLabel", "GroupBox4", {16, 45, 95, 25}, u"备注说明："_s, 19},
    };
}

QString textOf(const QWidget* widget) {
    if (auto* label = qobject_cast<const QLabel*>(widget))
        return label->text();
    if (auto* button = qobject_cast<const QPushButton*>(widget))
        return button->text();
    if (auto* edit = qobject_cast<const QLineEdit*>(widget))
        return edit->text();
    if (auto* combo = qobject_cast<const QComboBox*>(widget))
        return combo->currentText();
    if (auto* memo = qobject_cast<const QPlainTextEdit*>(widget))
        return memo->toPlainText();
    if (auto* group = qobject_cast<const QGroupBox*>(widget))
        return group->title();
    return {};
}

// The control that holds the keyboard focus, seen as the control the user tabbed to.
QString focusedControl() {
    QWidget* focused = QApplication::focusWidget();
    if (focused && qobject_cast<QComboBox*>(focused->parentWidget()))
        focused = focused->parentWidget();
    return focused ? focused->objectName() : QString();
}

} // namespace

class LayoutTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void everyControl_data();
    void everyControl();
    void window();
    void tabWalk_data();
    void tabWalk();
    void digitsOnlyFields_data();
    void digitsOnlyFields();
    void accessibleNames_data();
    void accessibleNames();
    void everyFieldHasItsOwnName();
    void namedComboBoxStaysAComboBox();
    void missingStyleGivesOneErrorBox();
    void shippedStyleLoads();
    void closingWritesNothing();
};

void LayoutTest::everyControl_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("fontPixels");
    for (const ControlRow& row : controlTable())
        QTest::newRow(row.name) << QString::fromLatin1(row.kind) << QString::fromLatin1(row.parent)
                                << row.geometry << row.text << row.fontPixels;
}

void LayoutTest::everyControl() {
    QFETCH(QString, kind);
    QFETCH(QString, parent);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);
    QFETCH(int, fontPixels);

    FormFixture fixture; // no config.xml: the combo boxes keep their initial texts
    TForm_Main& form = fixture.createForm();
    const QString name = QString::fromLatin1(QTest::currentDataTag());
    auto* control = form.findChild<QWidget*>(name);
    QVERIFY2(control, qPrintable(name));
    QCOMPARE(QString::fromLatin1(control->metaObject()->className()), kind);
    QCOMPARE(control->parentWidget()->objectName(), parent);
    QCOMPARE(control->geometry(), geometry);
    if (!text.isEmpty() || kind != u"QWidget"_s)
        QCOMPARE(textOf(control), text);
    QCOMPARE(control->font().pixelSize(), fontPixels);
    QVERIFY(control->font().families().contains(u"Noto Sans CJK SC"_s));
}

void LayoutTest::window() {
    FormFixture fixture;
    TForm_Main& form = fixture.createForm();
    QCOMPARE(form.windowTitle(), u"Norvane-样品申请"_s);
    QCOMPARE(form.size(), QSize(913, 831));
    QCOMPARE(form.minimumSize(), form.maximumSize());
    QVERIFY(!(form.windowFlags() & Qt::WindowMinMaxButtonsHint));

    // The groups are taller than the area that shows them, so the bar is always there.
    QCOMPARE(form.ScrollBox1->widget()->height(), 1080);
    QCOMPARE(form.ScrollBox1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(form.ScrollBox1->verticalScrollBar()->singleStep(), 8);

    QCOMPARE(form.Image1->pixmap().size(), QSize(128, 128));
    QVERIFY(form.Image1->pixmap().hasAlphaChannel());

    for (QComboBox* combo : form.findChildren<QComboBox*>()) {
        QVERIFY(combo->isEditable());
        QCOMPARE(combo->maxVisibleItems(), 8);
        QCOMPARE(combo->insertPolicy(), QComboBox::NoInsert);
    }

    // A longer mailbox address than the lines were laid out for is shown whole.
    FormFixture longAddress;
    FormEnvironment environment = longAddress.environment();
    environment.mailSettings.recipientAddress = u"sample-requests.north-china@norvane.example"_s;
    const TForm_Main wide(environment);
    for (const QLabel* line : {wide.Label21, wide.Label23}) {
        QVERIFY(line->text().endsWith(environment.mailSettings.recipientAddress));
        QVERIFY(line->width() >= line->sizeHint().width());
    }

    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // Centred on the desktop, but never with the title bar out of reach on a small screen.
    const QRect desktop = form.screen()->availableGeometry();
    QRect expected = form.frameGeometry();
    expected.moveCenter(desktop.center());
    expected.moveTo(qMax(expected.left(), desktop.left()), qMax(expected.top(), desktop.top()));
    QVERIFY((form.frameGeometry().topLeft() - expected.topLeft()).manhattanLength() <= 2);
}

void LayoutTest::tabWalk_data() {
    QTest::addColumn<QString>("start");
    QTest::addColumn<QStringList>("walk");
    QTest::newRow("first group") << u"edt_ModelNode"_s
                                 << QStringList{u"cbb_Model"_s,      u"edt_Count"_s,
                                                u"edt_PrjectName"_s, u"edt_Dur"_s,
                                                u"edt_Dosage"_s,     u"mmo_Brief"_s,
                                                u"cbb_Purpose"_s,    u"edt_Company"_s};
    QTest::newRow("second group") << u"edt_Company"_s
                                  << QStringList{u"edt_CompanyAddress"_s, u"cbb_Region1"_s,
                                                 u"cbb_Region2"_s,        u"edt_CompanyPhone"_s,
                                                 u"edt_CompanyEMail"_s,   u"edt_CompanyWeb"_s,
                                                 u"cbb_Person"_s,         u"edt__Region3"_s,
                                                 u"edt_MainBusiness"_s,   u"cbb_Duty"_s};
    QTest::newRow("third and fourth group")
        << u"cbb_Duty"_s
        << QStringList{u"edt_Phone"_s, u"edt_EMail"_s, u"edt_Proposer"_s, u"edt_Address"_s,
                       u"mmo_OtherInfo"_s};
    // From the last control of the scroll box past the header, which takes no focus, to the
    // button, and from the button into the scroll box.
    QTest::newRow("top level") << u"mmo_OtherInfo"_s
                               << QStringList{u"btn_SendEMail"_s, u"edt_ModelNode"_s};
}

void LayoutTest::tabWalk() {
    QFETCH(QString, start);
    QFETCH(QStringList, walk);

    FormFixture fixture;
    TForm_Main& form = fixture.createForm();
    form.show();
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    form.findChild<QWidget*>(start)->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(focusedControl(), start);
    for (const QString& next : walk) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(focusedControl(), next);
    }
}

void LayoutTest::digitsOnlyFields_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("expected");
    QTest::newRow("edt_Count") << u"edt_Count"_s << u"12"_s;
    QTest::newRow("edt_Dosage") << u"edt_Dosage"_s << u"12"_s;
    QTest::newRow("edt_Dur takes anything") << u"edt_Dur"_s << u"1a2b"_s;
}

void LayoutTest::digitsOnlyFields() {
    QFETCH(QString, field);
    QFETCH(QString, expected);
    FormFixture fixture;
    TForm_Main& form = fixture.createForm();
    auto* edit = form.findChild<QLineEdit*>(field);
    edit->clear();
    QTest::keyClicks(edit, u"1a2b"_s);
    QCOMPARE(edit->text(), expected);
}

void LayoutTest::accessibleNames_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("label"); // the caption beside the field, if any

    const QString digitsOnly = u"只能输入数字"_s;
    const struct {
        const char* control;
        QString name;
        QString description;
        const char* label;
    } rows[] = {
        {"cbb_Model", u"申请型号"_s, {}, "Label2"},
        {"edt_ModelNode", u"型号备注"_s, {}, "Label3"},
        {"edt_Count", u"申请数量"_s, digitsOnly, "Label4"},
        {"cbb_Purpose", u"用途"_s, {}, "Label28"},
        {"edt_PrjectName", u"项目名称"_s, {}, "Label16"},
        {"mmo_Brief", u"项目介绍"_s, u"至少输入20个字符"_s, "Label19"},
        {"edt_Dur", u"项目时间"_s, u"单位：个月"_s, "Label17"},
        {"edt_Dosage", u"预计用量"_s, u"每年的用量，"_s + digitsOnly, "Label18"},
        {"edt_Company", u"企业名称"_s, {}, "Label1"},
        {"edt_MainBusiness", u"主营业务"_s, {}, "Label20"},
        {"cbb_Person", u"企业性质"_s, {}, "Label14"},
        {"cbb_Region1", u"所属地区 省份"_s, {}, "Label10"},
        {"cbb_Region2", u"所属地区 城市"_s, {}, ""},
        {"edt__Region3", u"所属地区 区县"_s, {}, ""},
        {"edt_CompanyAddress", u"通讯地址"_s, {}, "Label9"},
        {"edt_CompanyPhone", u"座机号码"_s, {}, "Label11"},
        {"edt_CompanyEMail", u"电子邮箱"_s, {}, "Label12"},
        {"edt_CompanyWeb", u"企业网址"_s, {}, "Label13"},
        {"edt_Proposer", u"申请人"_s, {}, "Label5"},
        {"edt_Phone", u"联系电话"_s, {}, "Label6"},
        {"cbb_Duty", u"职位"_s, {}, "Label7"},
        {"edt_EMail", u"邮箱地址"_s, {}, "Label8"},
        {"edt_Address", u"收货地址"_s, {}, "Label15"},
        {"mmo_OtherInfo", u"备注说明"_s, {}, "Label32"},
    };
    for (const auto& row : rows)
        QTest::newRow(row.control) << row.name << row.description << QString::fromLatin1(row.label);
}

void LayoutTest::accessibleNames() {
    QFETCH(QString, name);
    QFETCH(QString, description);
    QFETCH(QString, label);

    FormFixture fixture(sampleConfig()); // combo boxes show an item, which is not their name
    TForm_Main& form = fixture.createForm();
    auto* control = form.findChild<QWidget*>(QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY(control);
    QAccessibleInterface* field = QAccessible::queryAccessibleInterface(control);
    QVERIFY(field);
    QCOMPARE(field->text(QAccessible::Name), name);
    QCOMPARE(field->text(QAccessible::Description), description);
    if (auto* combo = qobject_cast<QComboBox*>(control)) {
        QCOMPARE(QAccessible::queryAccessibleInterface(combo->lineEdit())->text(QAccessible::Name),
                 name);
    }

    // The caption beside the field is announced as its label, the group's title after it.
    const auto labels = field->relations(QAccessible::Label);
    QVERIFY(!labels.isEmpty());
    const QString firstLabel = labels.first().first->object()->objectName();
    QCOMPARE(firstLabel, label.isEmpty() ? control->parentWidget()->objectName() : label);
}

void LayoutTest::everyFieldHasItsOwnName() {
    FormFixture fixture;
    TForm_Main& form = fixture.createForm();
    QStringList names;
    for (QWidget* widget : form.findChildren<QWidget*>()) {
        const bool input =
            qobject_cast<QComboBox*>(widget) || qobject_cast<QPlainTextEdit*>(widget) ||
            (qobject_cast<QLineEdit*>(widget) && !qobject_cast<QComboBox*>(widget->parentWidget()));
        if (input)
            names << QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name);
    }
    QCOMPARE(names.size(), 24);
    QVERIFY(!names.contains(QString()));
    names.removeDuplicates();
    QCOMPARE(names.size(), 24);
}

void LayoutTest::namedComboBoxStaysAComboBox() {
    FormFixture fixture(sampleConfig());
    TForm_Main& form = fixture.createForm();
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QComboBox* combo = form.cbb_Model;
    QAccessibleInterface* field = QAccessible::queryAccessibleInterface(combo);
    QCOMPARE(field->role(), QAccessible::ComboBox);
    QCOMPARE(field->text(QAccessible::Value), u"NV-100"_s);
    QVERIFY(field->state().editable);

    // The list, then the line edit that takes the typing.
    QCOMPARE(field->childCount(), 2);
    QCOMPARE(field->child(0)->object(), combo->view());
    QCOMPARE(field->child(1)->object(), combo->lineEdit());
    QCOMPARE(field->indexOfChild(field->child(1)), 1);
    QCOMPARE(field->focusChild()->object(), combo->lineEdit());
    const QPoint onEdit = combo->lineEdit()->mapToGlobal(combo->lineEdit()->rect().center());
    QCOMPARE(field->childAt(onEdit.x(), onEdit.y()), field->child(1));

    // A screen reader opens and closes the list.
    QAccessibleActionInterface* actions = field->actionInterface();
    QVERIFY(actions);
    actions->doAction(QAccessibleActionInterface::showMenuAction());
    QTRY_VERIFY(combo->view()->isVisible());
    QVERIFY(field->state().expanded);
    actions->doAction(QAccessibleActionInterface::showMenuAction());
    QTRY_VERIFY(!combo->view()->isVisible());
}

void LayoutTest::missingStyleGivesOneErrorBox() {
    FormFixture fixture(sampleConfig());
    const QString before = qApp->styleSheet();
    QVERIFY(!TrySetStyle(*qApp, u"No Such Style"_s, fixture.boxes));
    QCOMPARE(fixture.boxes.errors.size(), 1);
    QCOMPARE(qApp->styleSheet(), before);

    TForm_Main& form = fixture.createForm();
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(fixture.boxes.count(), 1);
}

void LayoutTest::shippedStyleLoads() {
    RecordingMessageBoxes boxes;
    QVERIFY(TrySetStyle(*qApp, u"Metropolis UI Blue"_s, boxes));
    QCOMPARE(boxes.count(), 0);
    QVERIFY(!qApp->styleSheet().isEmpty());
    qApp->setStyleSheet({});
}

void LayoutTest::closingWritesNothing() {
    FormFixture fixture(sampleConfig());
    const auto snapshot = [&] {
        QStringList entries;
        QDirIterator it(fixture.folder.path(),
                        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QFileInfo info = it.nextFileInfo();
            QFile file(info.filePath());
            QByteArray content;
            if (file.open(QIODevice::ReadOnly))
                content = file.readAll();
            entries << info.fileName() + u' ' + QString::fromLatin1(content.toBase64()) + u' ' +
                           info.lastModified().toString(Qt::ISODateWithMs);
        }
        return entries;
    };
    const QStringList before = snapshot();

    TForm_Main& form = fixture.createForm();
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QVERIFY(form.close());
    fixture.form.reset();
    QCOMPARE(snapshot(), before);
    QCOMPARE(fixture.boxes.count(), 0);
}

QTEST_MAIN(LayoutTest)
#include "tst_layout.moc"
