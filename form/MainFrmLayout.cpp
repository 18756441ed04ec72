// Builds the controls of the request window: kinds, parents, places, sizes, texts and tab order.
#include "form/ComboAutoComplete.h"
#include "form/Fonts.h"
#include "form/MainFrm.h"
#include "form/NamedComboBoxAccessible.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QScrollBar>
#include <QStringListModel>

#include <utility>

using namespace Qt::StringLiterals;

namespace {

constexpr int formWidth = 913;
constexpr int formHeight = 831;
constexpr int panelHeight = 130;
constexpr int scrollBoxHeight = 619;
constexpr int scrollContentHeight = 1080;
// How far the window gives way to a small screen: below this it stays larger than the screen.
constexpr int leastScrollBoxHeight = 120;
constexpr int leastFormWidth = 480;
constexpr int scrollLineStep = 8;
constexpr int labelHeight = 25;
constexpr int fieldHeight = 33;
constexpr int comboVisibleItems = 8;

template <typename Widget>
Widget* place(Widget* widget, const char* name, int left, int top, int width, int height) {
    widget->setObjectName(QLatin1StringView(name));
    widget->setGeometry(left, top, width, height);
    // Set on each control: a style sheet stops the window's font from reaching the groups.
    widget->setFont(formFont());
    return widget;
}

QLabel* label(QWidget* parent, const char* name, int left, int top, int width, const QString& text,
              int height = labelHeight) {
    auto* result = place(new QLabel(text, parent), name, left, top, width, height);
    result->setFocusPolicy(Qt::NoFocus);
    return result;
}

QLineEdit* edit(QWidget* parent, const char* name, int left, int top, int width,
                const QString& text = {}) {
    auto* result = place(new QLineEdit(text, parent), name, left, top, width, fieldHeight);
    result->setCursorPosition(0);
    return result;
}

QLineEdit* digitsEdit(QWidget* parent, const char* name, int left, int top, int width,
                      const QString& text) {
    auto* result = edit(parent, name, left, top, width, text);
    static const QRegularExpression digits(u"[0-9]*"_s);
    result->setValidator(new QRegularExpressionValidator(digits, result));
    return result;
}

QComboBox* combo(QWidget* parent, const char* name, int left, int top, int width,
                 const QString& initialText = u"ComboBox1"_s) {
    NamedComboBoxAccessible::install();
    auto* box = new QComboBox(parent);
    // A whole pick list goes in with one call (see replaceItems), and the drop-down measures one
    // item for all: a list of thousands of cities opens as fast as one of ten. The model is set
    // before the drop-down exists, which then starts with it.
    box->setModel(new QStringListModel(box));
    auto* result = place(box, name, left, top, width, fieldHeight);
    if (auto* list = qobject_cast<QListView*>(result->view()))
        list->setUniformItemSizes(true);
    result->setEditable(true);
    result->lineEdit()->setFont(result->font());
    result->view()->setFont(result->font());
    result->setInsertPolicy(QComboBox::NoInsert);
    new ComboAutoComplete(result);
    result->setMaxVisibleItems(comboVisibleItems);
    result->setEditText(initialText);
    return result;
}

QPlainTextEdit* memo(QWidget* parent, const char* name, int left, int top, int width, int height,
                     const QString& firstLine) {
    auto* result = place(new QPlainTextEdit(parent), name, left, top, width, height);
    result->setPlainText(firstLine + u'\n');
    result->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    result->setTabChangesFocus(true);
    return result;
}

QGroupBox* group(QWidget* parent, const char* name, int top, int height, const QString& caption) {
    return place(new QGroupBox(caption, parent), name, 26, top, 839, height);
}

// What a screen reader says of a caption: its words, without the colon and the padding.
QString captionWords(const QString& caption) {
    QString words = caption;
    words.remove(u'：');
    words.remove(u' ');
    return words;
}

} // namespace

void TForm_Main::createControls() {
    const QString mailbox = m_environment.mailSettings.recipientAddress;

    setObjectName(u"Form_Main"_s);
    setWindowTitle(u"Norvane-样品申请"_s);
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                   Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(formWidth, formHeight);
    setFont(formFont());

    // Header.
    Panel1 = place(new QWidget(this), "Panel1", 0, 0, formWidth, panelHeight);
    Image1 = place(new QLabel(Panel1), "Image1", 1, 1, 128, 128);
    Image1->setPixmap(QPixmap(u":/images/logo.png"_s));
    Label22 = label(Panel1, "Label22", 162, 11, 630,
                    u"请您如实填写以下信息，并在填写完成后点击【发送申请信息】按钮"_s, 28);
    Label23 = label(Panel1, "Label23", 162, 50, 660,
                    u"以下信息会以电子邮件形式发送到我们的邮箱："_s + mailbox, 28);
    Label24 = label(Panel1, "Label24", 162, 87, 693,
                    u"我们在收到您的申请邮件后，会立即审核并以电话或电子邮件形式与您联系"_s, 28);
    for (QLabel* header : {Label22, Label23, Label24})
        header->setFont(headerFont());

    // The scrolling area with the four groups.
    ScrollBox1 =
        place(new QScrollArea(this), "ScrollBox1", 0, panelHeight, formWidth, scrollBoxHeight);
    ScrollBox1->setFocusPolicy(Qt::NoFocus);
    ScrollBox1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ScrollBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    content->setObjectName(u"ScrollBox1Content"_s);
    content->resize(26 + 839 + 26, scrollContentHeight);
    ScrollBox1->setWidget(content);
    ScrollBox1->verticalScrollBar()->setSingleStep(scrollLineStep);

    GroupBox1 = group(content, "GroupBox1", 8, 321, u"样品申请及应用信息"_s);
    Label2 = label(GroupBox1, "Label2", 16, 47, 95, u"申请型号："_s);
    Label3 = label(GroupBox1, "Label3", 432, 47, 95, u"型号备注："_s);
    Label4 = label(GroupBox1, "Label4", 16, 86, 95, u"申请数量："_s);
    Label28 = label(GroupBox1, "Label28", 432, 86, 93, u"用      途："_s);
    Label16 = label(GroupBox1, "Label16", 16, 125, 95, u"项目名称："_s);
    Label19 = label(GroupBox1, "Label19", 16, 163, 95, u"项目介绍："_s);
    Label17 = label(GroupBox1, "Label17", 16, 268, 95, u"项目时间："_s);
    Label25 = label(GroupBox1, "Label25", 343, 268, 38, u"个月"_s);
    Label18 = label(GroupBox1, "Label18", 432, 268, 95, u"预计用量："_s);
    Label26 = label(GroupBox1, "Label26", 783, 268, 38, u"每年"_s);
    edt_ModelNode = edit(GroupBox1, "edt_ModelNode", 544, 44, 273, u"无"_s);
    cbb_Model = combo(GroupBox1, "cbb_Model", 128, 44, 273, u"cbb_Model"_s);
    edt_Count = digitsEdit(GroupBox1, "edt_Count", 128, 83, 273, u"1"_s);
    edt_PrjectName =
        edit(GroupBox1, "edt_PrjectName", 128, 122, 689, u"XXX设备研发/XXX项目实施等"_s);
    edt_Dur = edit(GroupBox1, "edt_Dur", 128, 265, 209, u"1"_s);
    edt_Dosage = digitsEdit(GroupBox1, "edt_Dosage", 544, 265, 233, u"500"_s);
    mmo_Brief = memo(GroupBox1, "mmo_Brief", 128, 161, 689, 89, u"项目来源和内容简要说明"_s);
    cbb_Purpose = combo(GroupBox1, "cbb_Purpose", 544, 83, 273);

    GroupBox2 = group(content, "GroupBox2", 351, 338, u"企业信息"_s);
    Label1 = label(GroupBox2, "Label1", 16, 50, 95, u"企业名称："_s);
    Label20 = label(GroupBox2, "Label20", 16, 89, 95, u"主营业务："_s);
    Label14 = label(GroupBox2, "Label14", 16, 128, 95, u"企业性质："_s);
    Label10 = label(GroupBox2, "Label10", 16, 167, 95, u"所属地区："_s);
    Label9 = label(GroupBox2, "Label9", 16, 208, 95, u"通讯地址："_s);
    Label11 = label(GroupBox2, "Label11", 16, 247, 95, u"座机号码："_s);
    Label12 = label(GroupBox2, "Label12", 432, 247, 95, u"电子邮箱："_s);
    Label13 = label(GroupBox2, "Label13", 16, 286, 95, u"企业网址："_s);
    edt_Company = edit(GroupBox2, "edt_Company", 128, 47, 689, u"请输入完整的企业名称"_s);
    edt_CompanyAddress = edit(GroupBox2, "edt_CompanyAddress", 128, 205, 689);
    cbb_Region1 = combo(GroupBox2, "cbb_Region1", 128, 164, 201);
    cbb_Region2 = combo(GroupBox2, "cbb_Region2", 364, 164, 205);
    edt_CompanyPhone = edit(GroupBox2, "edt_CompanyPhone", 128, 244, 273);
    edt_CompanyEMail = edit(GroupBox2, "edt_CompanyEMail", 544, 244, 273);
    edt_CompanyWeb = edit(GroupBox2, "edt_CompanyWeb", 128, 283, 689, u"http://www."_s);
    cbb_Person = combo(GroupBox2, "cbb_Person", 128, 125, 201);
    edt__Region3 = edit(GroupBox2, "edt__Region3", 592, 164, 225);
    edt_MainBusiness =
        edit(GroupBox2, "edt_MainBusiness", 128, 86, 689, u"一句话概况说明业务范围"_s);

    GroupBox3 = group(content, "GroupBox3", 707, 178, u"申请人信息"_s);
    Label5 = label(GroupBox3, "Label5", 16, 45, 76, u"申请人："_s);
    Label6 = label(GroupBox3, "Label6", 432, 45, 95, u"联系电话："_s);
    Label7 = label(GroupBox3, "Label7", 16, 84, 57, u"职位："_s);
    Label8 = label(GroupBox3, "Label8", 432, 84, 95, u"邮箱地址："_s);
    Label15 = label(GroupBox3, "Label15", 16, 123, 95, u"收货地址："_s);
    cbb_Duty = combo(GroupBox3, "cbb_Duty", 128, 81, 273);
    edt_Phone = edit(GroupBox3, "edt_Phone", 544, 42, 273);
    edt_EMail = edit(GroupBox3, "edt_EMail", 544, 81, 273);
    edt_Proposer = edit(GroupBox3, "edt_Proposer", 128, 42, 273);
    edt_Address =
        edit(GroupBox3, "edt_Address", 128, 120, 689, u"请填写从省开始的完整详细收货地址"_s);

    GroupBox4 = group(content, "GroupBox4", 902, 178, u"其它信息"_s);
    Label32 = label(GroupBox4, "Label32", 16, 45, 95, u"备注说明："_s);
    mmo_OtherInfo = memo(GroupBox4, "mmo_OtherInfo", 128, 48, 689, 113,
                         u"与申请样品有关的任何补充信息、补充说明"_s);

    // Footer.
    Label21 = label(this, "Label21", 218, 755, 349, u"以邮件形式发送到"_s + mailbox);
    Label27 = label(this, "Label27", 218, 786, 569,
                    u"以若24小时未收到电话或邮件回复，请拨打电话0311-5550188咨询"_s);
    // The mailbox address is the maker's: the lines that show it grow with it, never cut it off.
    for (QLabel* withAddress : {Label21, Label23})
        withAddress->resize(qMax(withAddress->width(), withAddress->sizeHint().width()),
                            withAddress->height());
    btn_SendEMail =
        place(new QPushButton(u"发送申请信息"_s, this), "btn_SendEMail", 28, 766, 175, 41);

    setTabOrders();
    nameControls();
}

void TForm_Main::setTabOrders() {
    // The button first, then the groups in the scroll box, then the header, which holds nothing
    // that takes the focus.
    QWidget* const chain[] = {
        btn_SendEMail,  edt_ModelNode,    cbb_Model,          edt_Count,
        edt_PrjectName, edt_Dur,          edt_Dosage,         mmo_Brief,
        cbb_Purpose,    edt_Company,      edt_CompanyAddress, cbb_Region1,
        cbb_Region2,    edt_CompanyPhone, edt_CompanyEMail,   edt_CompanyWeb,
        cbb_Person,     edt__Region3,     edt_MainBusiness,   cbb_Duty,
        edt_Phone,      edt_EMail,        edt_Proposer,       edt_Address,
        mmo_OtherInfo,
    };
    for (std::size_t i = 1; i < std::size(chain); ++i)
        setTabOrder(chain[i - 1], chain[i]);
}

void TForm_Main::nameControls() {
    // Each label is the buddy of the field beside it, which tells a screen reader what labels
    // what; the name itself is set too, as the words of the caption.
    const std::pair<QLabel*, QWidget*> labelled[] = {
        {Label2, cbb_Model},          {Label3, edt_ModelNode},     {Label4, edt_Count},
        {Label28, cbb_Purpose},       {Label16, edt_PrjectName},   {Label19, mmo_Brief},
        {Label17, edt_Dur},           {Label18, edt_Dosage},       {Label1, edt_Company},
        {Label20, edt_MainBusiness},  {Label14, cbb_Person},       {Label10, cbb_Region1},
        {Label9, edt_CompanyAddress}, {Label11, edt_CompanyPhone}, {Label12, edt_CompanyEMail},
        {Label13, edt_CompanyWeb},    {Label5, edt_Proposer},      {Label6, edt_Phone},
        {Label7, cbb_Duty},           {Label8, edt_EMail},         {Label15, edt_Address},
        {Label32, mmo_OtherInfo},
    };
    for (const auto& [caption, field] : labelled) {
        caption->setBuddy(field);
        field->setAccessibleName(captionWords(caption->text()));
    }
    // One caption stands before the three parts of the region.
    const QString region = captionWords(Label10->text());
    cbb_Region1->setAccessibleName(region + u" 省份"_s);
    cbb_Region2->setAccessibleName(region + u" 城市"_s);
    edt__Region3->setAccessibleName(region + u" 区县"_s);
    // The line edit of a combo box is where the typing goes; it carries the same name.
    for (QComboBox* comboBox : findChildren<QComboBox*>())
        comboBox->lineEdit()->setAccessibleName(comboBox->accessibleName());

    const QString digitsOnly = u"只能输入数字"_s;
    edt_Count->setAccessibleDescription(digitsOnly);
    edt_Dur->setAccessibleDescription(u"单位：个月"_s);
    edt_Dosage->setAccessibleDescription(u"每年的用量，"_s + digitsOnly);
    mmo_Brief->setAccessibleDescription(u"至少输入20个字符"_s);
}

void TForm_Main::fitInto(QSize room) {
    // The header and the band with the button keep their sizes and stay whole; the scroll box
    // gives up what the screen lacks, and its range grows by as much.
    const int leastHeight = formHeight - (scrollBoxHeight - leastScrollBoxHeight);
    const QSize fitted(qBound(leastFormWidth, room.width(), formWidth),
                       qBound(leastHeight, room.height(), formHeight));
    const int shift = fitted.height() - height();
    setFixedSize(fitted);
    Panel1->resize(fitted.width(), Panel1->height());
    ScrollBox1->resize(fitted.width(), ScrollBox1->height() + shift);
    ScrollBox1->setHorizontalScrollBarPolicy(fitted.width() < formWidth ? Qt::ScrollBarAsNeeded
                                                                        : Qt::ScrollBarAlwaysOff);
    for (QWidget* footer : {static_cast<QWidget*>(Label21), static_cast<QWidget*>(Label27),
                            static_cast<QWidget*>(btn_SendEMail)})
        footer->move(footer->x(), footer->y() + shift);
}
