// The request window as the customer sees it: its size and the button's place, every text, controls
// that stay inside their parents and clear of each other, labels beside their fields, the tab
// walk, the digits-only fields, what a screen reader says of each field, the style and a clean
// close.
#include "FormFixture.h"
#include "form/TrySetStyle.h"
#include "request/RequestMail.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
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

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Tries the control types in turn. A widget of no listed type gives a null string, which compares
// equal to an empty one, so a new kind of control in the texts table needs a branch here.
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
    // An editable combo box has its line edit as a child. If that child holds the focus, the combo
    // box is reported instead, as the tab walks list combo boxes by their own names.
    if (focused && qobject_cast<QComboBox*>(focused->parentWidget()))
        focused = focused->parentWidget();
    // No focus at all gives a null string rather than a crash, so tabWalk can keep asking while
    // the window is still becoming active.
    return focused ? focused->objectName() : QString();
}

// The window and what holds controls in it: the header, the scrolled area and its groups.
QList<QWidget*> containers(TForm_Main& form) {
    // The scroll area itself is left out in favour of its content widget: the groups are laid out
    // in that, while the scroll area's own children are its viewport and bars.
    QList<QWidget*> result{&form, form.Panel1, form.ScrollBox1->widget()};
    for (QGroupBox* group : form.findChildren<QGroupBox*>())
        result << group;
    return result;
}

// Direct children only, because geometry() is relative to the parent. A grandchild's rectangle is
// in other coordinates and could not be compared with the container or with the controls listed
// here.
QList<QWidget*> controlsIn(const QWidget* container) {
    return container->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
}

} // namespace

// Every test that looks at the window builds its own fixture, so no typed text or focus carries
// over. What the tests do share is the application object: its style sheet, which
// shippedStyleLoads clears again, and the clipboard, which whatFieldsTake overwrites.
class TestLayout : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void window();
    void texts_data();
    void texts();
    void fonts();
    void controlsStayInsideTheirParents();
    void siblingsDoNotOverlap();
    void labelsStandOnTheirFieldsRows();
    void tabWalk_data();
    void tabWalk();
    void whatFieldsTake_data();
    void whatFieldsTake();
    void accessibleNames_data();
    void accessibleNames();
    void everyFieldHasItsOwnName();
    void fieldsStandInTheGroupsTheTableGivesThem();
    void namedComboBoxStaysAComboBox();
    void missingStyleGivesOneErrorBox();
    void shippedStyleLoads();
    void closingWritesNothing();
};

// The maker's view shows a request in the groups of the field table: they are the form's.
void TestLayout::fieldsStandInTheGroupsTheTableGivesThem() {
    FormFixture fixture;
    TForm_Main& form = fixture.createForm();
    for (const RequestField& field : requestFields) {
        // The table's field name must equal the control's object name. Renaming one without the
        // other fails here, before any group is looked at.
        const QWidget* control = form.findChild<QWidget*>(field.name.toString());
        QVERIFY2(control, qPrintable(field.name.toString()));
        const QGroupBox* group = nullptr;
        // Climbs from the field's parent to the nearest group box, so a field may sit in a nested
        // widget inside its group. The climb ends at the first group found, or with null above the
        // top window, which the check below reports with the field's name.
        for (const QWidget* above = control->parentWidget(); above && !group;
             above = above->parentWidget())
            group = qobject_cast<const QGroupBox*>(above);
        QVERIFY2(group, qPrintable(field.name.toString()));
        QCOMPARE(group->title(), fieldGroupTitle(field.group).toString());
    }
}

void TestLayout::window() {
    FormFixture fixture;
    TForm_Main& form = fixture.createForm();
    QCOMPARE(form.windowTitle(), u"Norvane-样品申请"_s);
    QCOMPARE(form.size(), QSize(913, 831));
    // Equal minimum and maximum sizes are what keep the user from resizing the window.
    QCOMPARE(form.minimumSize(), form.maximumSize());
    // The hint is a mask of two flags, so the negated test demands that neither the minimise nor
    // the maximise button is set.
    QVERIFY(!(form.windowFlags() & Qt::WindowMinMaxButtonsHint));
    // Where the user looks for it, below the scrolled area.
    QCOMPARE(form.btn_SendEMail->geometry(), QRect(28, 766, 175, 41));
    QVERIFY(form.btn_SendEMail->y() > form.ScrollBox1->geometry().bottom());

    // The groups are taller than the area that shows them, so the bar is always there.
    QCOMPARE(form.ScrollBox1->widget()->height(), 1080);
    QCOMPARE(form.ScrollBox1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(form.ScrollBox1->verticalScrollBar()->singleStep(), 8);

    QCOMPARE(form.Image1->pixmap().size(), QSize(128, 128));
    QVERIFY(form.Image1->pixmap().hasAlphaChannel());

    // With NoInsert a text the customer types and confirms with Enter stays in the field but is
    // not added to the pick list.
    for (QComboBox* combo : form.findChildren<QComboBox*>()) {
        QVERIFY(combo->isEditable());
        QCOMPARE(combo->maxVisibleItems(), 8);
        QCOMPARE(combo->insertPolicy(), QComboBox::NoInsert);
    }

    // A longer mailbox address than the lines were laid out for is shown whole.
    FormFixture longAddress;
    // A second fixture gives the second window an environment of its own. Both are declared before
    // the window and therefore outlive it.
    FormEnvironment environment = longAddress.environment();
    environment.mailSettings.recipientAddress = u"sample-requests.north-china@norvane.example"_s;
    const TForm_Main wide(environment);
    // These are the two lines that end in the mailbox address. The size hint is the width the text
    // needs; a label narrower than that would cut the address off.
    for (const QLabel* line : {wide.Label21, wide.Label23}) {
        QVERIFY(line->text().endsWith(environment.mailSettings.recipientAddress));
        QVERIFY(line->width() >= line->sizeHint().width());
    }

    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // Centred on the desktop, but never with the title bar out of reach on a small screen.
    const QRect desktop = form.screen()->availableGeometry();
    // Rebuilds the expected place from the frame, title bar included: first centred, then pushed
    // back to the desktop's left and top edges. For example, a frame 861 high on a desktop with
    // rows 0 to 767 is centred on row 383, so its top would be 383 - 430 = -47, and qMax brings it
    // to 0.
    QRect expected = form.frameGeometry();
    expected.moveCenter(desktop.center());
    expected.moveTo(qMax(expected.left(), desktop.left()), qMax(expected.top(), desktop.top()));
    // Horizontal and vertical deviation together may come to two pixels, which leaves room for the
    // rounding when odd sizes are halved.
    QVERIFY((form.frameGeometry().topLeft() - expected.topLeft()).manhattanLength() <= 2);
}

void TestLayout::texts_data() {
    QTest::addColumn<QString>("text"); // caption, title or initial text
    // The address expected in Label23 and Label21 when a window is built from the fixture's
    // unchanged mail settings.
    const QString mailbox = u"s@norvane.com"_s;
    const struct {
        const char* control;
        QString text;
    } rows[] = {
        // The header and the footer.
        {"Label22", u"请您如实填写以下信息，并在填写完成后点击【发送申请信息】按钮"_s},
        {"Label23", u"以下信息会以电子邮件形式发送到我们的邮箱："_s + mailbox},
        {"Label24", u"我们在收到您的申请邮件后，会立即审核并以电话或电子邮件形式与您联系"_s},
        {"Label21", u"以邮件形式发送到"_s + mailbox},
        {"Label27", u"以若24小时未收到电话或邮件回复，请拨打电话0311-5550188咨询"_s},
        {"btn_SendEMail", u"发送申请信息"_s},
        // The groups and their labels.
        {"GroupBox1", u"样品申请及应用信息"_s},
        {"GroupBox2", u"企业信息"_s},
        {"GroupBox3", u"申请人信息"_s},
        {"GroupBox4", u"其它信息"_s},
        {"Label2", u"申请型号："_s},
        {"Label3", u"型号备注："_s},
        {"Label4", u"申请数量："_s},
        {"Label28", u"用      途："_s},
        {"Label16", u"项目名称："_s},
        {"Label19", u"项目介绍："_s},
        {"Label17", u"项目时间："_s},
        {"Label25", u"个月"_s},
        {"Label18", u"预计用量："_s},
        {"Label26", u"每年"_s},
        {"Label1", u"企业名称："_s},
        {"Label20", u"主营业务："_s},
        {"Label14", u"企业性质："_s},
        {"Label10", u"所属地区："_s},
        {"Label9", u"通讯地址："_s},
        {"Label11", u"座机号码："_s},
        {"Label12", u"电子邮箱："_s},
        {"Label13", u"企业网址："_s},
        {"Label5", u"申请人："_s},
        {"Label6", u"联系电话："_s},
        {"Label7", u"职位："_s},
        {"Label8", u"邮箱地址："_s},
        {"Label15", u"收货地址："_s},
        {"Label32", u"备注说明："_s},
        // The fields, as they start when there are no pick lists.
        {"edt_ModelNode", u"无"_s},
        {"cbb_Model", u"cbb_Model"_s},
        {"edt_Count", u"1"_s},
        {"edt_PrjectName", u"XXX设备研发/XXX项目实施等"_s},
        {"edt_Dur", u"1"_s},
        {"edt_Dosage", u"500"_s},
        {"mmo_Brief", u"项目来源和内容简要说明\n"_s},
        {"cbb_Purpose", u"ComboBox1"_s},
        {"edt_Company", u"请输入完整的企业名称"_s},
        {"edt_CompanyAddress", {}},
        {"cbb_Region1", u"ComboBox1"_s},
        {"cbb_Region2", u"ComboBox1"_s},
        {"edt_CompanyPhone", {}},
        {"edt_CompanyEMail", {}},
        {"edt_CompanyWeb", u"http://www."_s},
        {"cbb_Person", u"ComboBox1"_s},
        {"edt__Region3", {}},
        {"edt_MainBusiness", u"一句话概况说明业务范围"_s},
        {"cbb_Duty", u"ComboBox1"_s},
        {"edt_Phone", {}},
        {"edt_EMail", {}},
        {"edt_Proposer", {}},
        {"edt_Address", u"请填写从省开始的完整详细收货地址"_s},
        {"mmo_OtherInfo", u"与申请样品有关的任何补充信息、补充说明\n"_s},
    };
    // The control's object name serves as the row's tag and is not stored in a column. The test
    // reads it back with currentDataTag(), so a tag has to be the exact object name.
    for (const auto& row : rows)
        QTest::newRow(row.control) << row.text;
}

void TestLayout::texts() {
    QFETCH(QString, text);
    FormFixture fixture; // no config.xml: the combo boxes keep their initial texts
    TForm_Main& form = fixture.createForm();
    const auto* control = form.findChild<QWidget*>(QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY(control);
    QCOMPARE(textOf(control), text);
}

void TestLayout::fonts() {
    FormFixture fixture;
    TForm_Main& form = fixture.createForm();
    const QList<const QWidget*> headerLines{form.Label22, form.Label23, form.Label24};
    // The search is recursive and also returns inner widgets, such as the line edits in combo
    // boxes, so the font has to reach those too.
    for (const QWidget* control : form.findChildren<QWidget*>()) {
        QVERIFY2(control->font().families().contains(u"Noto Sans CJK SC"_s),
                 qPrintable(control->objectName()));
        // pixelSize() is -1 for a font whose size was set in points, so the form's sizes have to
        // be set in pixels to pass.
        QCOMPARE(control->font().pixelSize(), headerLines.contains(control) ? 21 : 19);
    }
}

void TestLayout::controlsStayInsideTheirParents() {
    FormFixture fixture; // the window as built, before a small screen narrows it
    TForm_Main& form = fixture.createForm();
    for (const QWidget* container : containers(form)) {
        for (const QWidget* control : controlsIn(container)) {
            // Both rectangles are in the container's coordinates. contentsRect() leaves out the
            // container's frame margins, so a control that reaches into them counts as sticking
            // out.
            QVERIFY2(
                container->contentsRect().contains(control->geometry()),
                qPrintable(control->objectName() + u" sticks out of "_s + container->objectName()));
        }
    }
    // The scrolled area scrolls up and down only: its groups are whole from side to side.
    const QWidget* content = form.ScrollBox1->widget();
    // right() is the last column covered, hence the strict comparison: in a viewport 800 wide,
    // column 799 still fits and 800 does not.
    QVERIFY(content->childrenRect().right() < form.ScrollBox1->maximumViewportSize().width());
    QVERIFY(content->height() > form.ScrollBox1->maximumViewportSize().height());
}

void TestLayout::siblingsDoNotOverlap() {
    FormFixture fixture;
    TForm_Main& form = fixture.createForm();
    for (const QWidget* container : containers(form)) {
        const QList<QWidget*> controls = controlsIn(container);
        for (qsizetype i = 0; i < controls.size(); ++i) {
            // Starting at i + 1 takes each pair once and no control with itself: three controls
            // give (0,1), (0,2) and (1,2). Controls that merely touch share no pixel and pass.
            for (qsizetype j = i + 1; j < controls.size(); ++j) {
                QVERIFY2(!controls[i]->geometry().intersects(controls[j]->geometry()),
                         qPrintable(controls[i]->objectName() + u" covers "_s +
                                    controls[j]->objectName()));
            }
        }
    }
}

// Sorts the labels of each group by their ending: a text with a full-width colon is a caption and
// is checked against its buddy, any other is a unit such as 个月 and is checked against the fields
// to its left.
void TestLayout::labelsStandOnTheirFieldsRows() {
    FormFixture fixture;
    TForm_Main& form = fixture.createForm();
    for (const QGroupBox* group : form.findChildren<QGroupBox*>()) {
        const QList<QWidget*> controls = controlsIn(group);
        for (const QWidget* control : controls) {
            const auto* label = qobject_cast<const QLabel*>(control);
            if (!label)
                continue;
            // The middle row is used because a label and its field may differ in height and so in
            // their top edges.
            const int middle = label->geometry().center().y();
            // A field is on the row if it covers the label's middle. One with y 40 and height 28
            // covers rows 40 to 67, so a label centred on row 54 belongs to it. Labels are
            // excluded, or a caption could pass for the field that a unit follows.
            const auto onRow = [middle](const QWidget* field) {
                return !qobject_cast<const QLabel*>(field) && field->y() <= middle &&
                       middle <= field->geometry().bottom();
            };
            // This is the full-width colon. A caption ending in an ASCII colon would be checked as
            // a unit.
            if (label->text().endsWith(u'：')) {
                // A caption stands before the field it names.
                const QWidget* field = label->buddy();
                // A caption without a buddy fails here. The buddy must also be in the same group,
                // since the positions compared next are relative to the parent.
                QVERIFY2(field && field->parentWidget() == group, qPrintable(label->objectName()));
                QVERIFY2(onRow(field),
                         qPrintable(label->objectName() + u" is off its field's row"_s));
                QVERIFY2(label->geometry().right() < field->x(), qPrintable(label->objectName()));
            } else {
                // A unit stands after a field on its row.
                QVERIFY2(std::any_of(controls.begin(), controls.end(),
                                     [&](const QWidget* field) {
                                         return onRow(field) &&
                                                field->geometry().right() < label->x();
                                     }),
                         qPrintable(label->objectName() + u" follows no field"_s));
            }
        }
    }
}

// Each row starts where the one before it ended, and the last leads back to edt_ModelNode.
// Together the 25 steps make a closed ring through the 24 fields and the button, so a control
// moved in the tab order has to be moved here as well.
void TestLayout::tabWalk_data() {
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

void TestLayout::tabWalk() {
    QFETCH(QString, start);
    QFETCH(QStringList, walk);

    FormFixture fixture;
    TForm_Main& form = fixture.createForm();
    form.show();
    // The application has a focus widget only while one of its windows is active, so the walk
    // cannot begin before activation has come through.
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    form.findChild<QWidget*>(start)->setFocus(Qt::TabFocusReason);
    // The first focus may arrive through the event loop and is waited for. Later steps are
    // compared at once, since keyClick returns after the key has been handled.
    QTRY_COMPARE(focusedControl(), start);
    for (const QString& next : walk) {
        // The key goes to whatever holds the focus at that moment. Leaving mmo_Brief this way
        // needs a memo in which Tab moves the focus; by default a QPlainTextEdit would insert a
        // tab character.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(focusedControl(), next);
    }
}

void TestLayout::whatFieldsTake_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("pasted"); // else typed
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");

    // Typed key by key into a digits-only field, the letters are refused one at a time and the
    // digits kept: 1, a, 2, b leaves 12.
    const QString typed = u"1a2b"_s;
    QTest::newRow("edt_Count, typed") << u"edt_Count"_s << false << typed << u"12"_s;
    QTest::newRow("edt_Dosage, typed") << u"edt_Dosage"_s << false << typed << u"12"_s;
    QTest::newRow("edt_Dur takes anything") << u"edt_Dur"_s << false << typed << typed;
    // Every field but a memo is one line of the request mail: a paste cannot break it.
    const QString lines = u"6\r\n个月\n左右\r即可"_s;
    // Whichever form a line break has, it becomes one space. The pair \r\n gives one as well, not
    // two.
    const QString oneLine = u"6 个月 左右 即可"_s;
    QTest::newRow("edt_Dur, lines pasted") << u"edt_Dur"_s << true << lines << oneLine;
    QTest::newRow("cbb_Duty, lines pasted") << u"cbb_Duty"_s << true << lines << oneLine;
    // A paste that is not all digits is refused as a whole: the cleared field stays empty and does
    // not keep the leading 6.
    QTest::newRow("edt_Count refuses them") << u"edt_Count"_s << true << lines << QString();
}

void TestLayout::whatFieldsTake() {
    QFETCH(QString, field);
    QFETCH(bool, pasted);
    QFETCH(QString, input);
    QFETCH(QString, expected);
    FormFixture fixture;
    TForm_Main& form = fixture.createForm();
    QWidget* control = form.findChild<QWidget*>(field);
    auto* combo = qobject_cast<QComboBox*>(control);
    // Typing into a combo box happens in its inner line edit. A memo has neither and would stop at
    // the check below, so rows may name only one-line fields.
    QLineEdit* edit = combo ? combo->lineEdit() : qobject_cast<QLineEdit*>(control);
    QVERIFY(edit);
    // Removes the initial text, so that the result comes from the input alone.
    edit->clear();
    if (pasted) {
        QApplication::clipboard()->setText(input);
        edit->paste();
    } else {
        QTest::keyClicks(edit, input);
    }
    QCOMPARE(edit->text(), expected);
}

void TestLayout::accessibleNames_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("description");
    // An empty label means the field has no caption of its own. The caption of the region row
    // belongs to cbb_Region1, and the city and district beside it fall back on their group.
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

void TestLayout::accessibleNames() {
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
        // The inner line edit is an accessible object of its own, so it must give the same name as
        // the combo box around it.
        QCOMPARE(QAccessible::queryAccessibleInterface(combo->lineEdit())->text(QAccessible::Name),
                 name);
    }

    // The caption beside the field is announced as its label, the group's title after it.
    const auto labels = field->relations(QAccessible::Label);
    QVERIFY(!labels.isEmpty());
    // The order of the relations counts: with a caption, it must come before the group. Without
    // one, the first relation must be the group box, which is the field's direct parent.
    const QString firstLabel = labels.first().first->object()->objectName();
    QCOMPARE(firstLabel, label.isEmpty() ? control->parentWidget()->objectName() : label);
}

void TestLayout::everyFieldHasItsOwnName() {
    FormFixture fixture;
    TForm_Main& form = fixture.createForm();
    QStringList names;
    for (QWidget* widget : form.findChildren<QWidget*>()) {
        // Line edits inside combo boxes are skipped. They repeat the combo box's name, as
        // accessibleNames demands, and would show up as duplicates.
        const bool input =
            qobject_cast<QComboBox*>(widget) || qobject_cast<QPlainTextEdit*>(widget) ||
            (qobject_cast<QLineEdit*>(widget) && !qobject_cast<QComboBox*>(widget->parentWidget()));
        if (input)
            names << QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name);
    }
    // As many as accessibleNames has rows. A new field changes this number, the one below and that
    // table.
    QCOMPARE(names.size(), 24);
    QVERIFY(!names.contains(QString()));
    // Keeps the first of each name, so an unchanged count of 24 proves that all names differ.
    names.removeDuplicates();
    QCOMPARE(names.size(), 24);
}

// Checks that a combo box with an accessible name of its own still presents the role, value,
// children and actions of a combo box to a screen reader.
void TestLayout::namedComboBoxStaysAComboBox() {
    FormFixture fixture(sampleConfig());
    TForm_Main& form = fixture.createForm();
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QComboBox* combo = form.cbb_Model;
    QAccessibleInterface* field = QAccessible::queryAccessibleInterface(combo);
    QCOMPARE(field->role(), QAccessible::ComboBox);
    // The value is the item shown, here the first model of the sample document; the name is the
    // field's caption, checked in accessibleNames.
    QCOMPARE(field->text(QAccessible::Value), u"NV-100"_s);
    QVERIFY(field->state().editable);

    // The list, then the line edit that takes the typing.
    QCOMPARE(field->childCount(), 2);
    QCOMPARE(field->child(0)->object(), combo->view());
    QCOMPARE(field->child(1)->object(), combo->lineEdit());
    // Children are counted from 0: the list is 0 and the line edit 1. indexOfChild() must agree
    // with the order child() uses.
    QCOMPARE(field->indexOfChild(field->child(1)), 1);
    QCOMPARE(field->focusChild()->object(), combo->lineEdit());
    // childAt() takes screen coordinates, so the middle of the line edit is mapped from its own
    // coordinates first.
    const QPoint onEdit = combo->lineEdit()->mapToGlobal(combo->lineEdit()->rect().center());
    // Compares interface pointers, so both calls have to return the very same interface object for
    // the line edit.
    QCOMPARE(field->childAt(onEdit.x(), onEdit.y()), field->child(1));

    // A screen reader opens and closes the list.
    QAccessibleActionInterface* actions = field->actionInterface();
    QVERIFY(actions);
    // One action serves both ways: the first call opens the list and the second, further down,
    // closes it. The waits allow for a popup that appears or goes only once events are handled.
    actions->doAction(QAccessibleActionInterface::showMenuAction());
    QTRY_VERIFY(combo->view()->isVisible());
    QVERIFY(field->state().expanded);
    actions->doAction(QAccessibleActionInterface::showMenuAction());
    QTRY_VERIFY(!combo->view()->isVisible());
}

void TestLayout::missingStyleGivesOneErrorBox() {
    FormFixture fixture(sampleConfig());
    const QString before = qApp->styleSheet();
    QVERIFY(!TrySetStyle(*qApp, u"No Such Style"_s, fixture.boxes));
    QCOMPARE(fixture.boxes.errors.size(), 1);
    // A style that is not found must leave the application's current look as it was, not cleared.
    QCOMPARE(qApp->styleSheet(), before);

    TForm_Main& form = fixture.createForm();
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // Still the one box from the failed style: the window opens without it and adds no message of
    // its own.
    QCOMPARE(fixture.boxes.count(), 1);
}

void TestLayout::shippedStyleLoads() {
    RecordingMessageBoxes boxes;
    QVERIFY(TrySetStyle(*qApp, u"Metropolis UI Blue"_s, boxes));
    QCOMPARE(boxes.count(), 0);
    QVERIFY(!qApp->styleSheet().isEmpty());
    // The style sheet belongs to the application, which all tests here share. Left in place, it
    // would apply to the windows of the tests that follow.
    qApp->setStyleSheet({});
}

void TestLayout::closingWritesNothing() {
    FormFixture fixture(sampleConfig());
    // Lists every entry at any depth, hidden ones included, with its name, content and time of
    // change. The time catches a file rewritten with the same bytes. A folder cannot be opened as
    // a file, so it is listed with empty content.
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
    // Taken once the fixture is set up and before the window exists, so the sample document is
    // part of the state to be kept.
    const QStringList before = snapshot();

    TForm_Main& form = fixture.createForm();
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QVERIFY(form.close());
    // Destroys the window before the second snapshot, so that anything written by its destructor
    // would show up too. The reference form is invalid from here on.
    fixture.form.reset();
    QCOMPARE(snapshot(), before);
    QCOMPARE(fixture.boxes.count(), 0);
}

// Supplies main() with the QApplication behind qApp. The .moc file is included after it because a
// Q_OBJECT class defined in a .cpp file needs its generated code in the same translation unit.
QTEST_MAIN(TestLayout)
#include "tst_layout.moc"
