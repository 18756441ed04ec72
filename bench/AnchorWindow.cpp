// The anchor of the start-up measurement: a bare Qt Widgets program that shows the same window as
// sample-request — the same 61 controls with the same kinds, names, places, sizes, fonts, texts
// and style sheet — and nothing else: no settings, no pick lists, no mail, no mouse rules. The
// combo boxes show the texts the program shows with the shipped config.xml.

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>

using namespace Qt::StringLiterals;

namespace {

enum class Kind { Label, Header, Edit, Combo, Memo, Group, Panel, Image, Button };

struct Control {
    Kind kind;
    const char* name;
    const char* parent; // "" is the window itself
    int left, top, width, height;
    QString text;
};

const QString mailbox = u"samples@example.com"_s;

// In the order the program creates them.
const Control controls[] = {
    {Kind::Panel, "Panel1", "", 0, 0, 913, 130, {}},
    {Kind::Image, "Image1", "Panel1", 1, 1, 128, 128, {}},
    {Kind::Header, "Label22", "Panel1", 162, 11, 630, 28,
     u"请您如实填写以下信息，并在填写完成后点击【发送申请信息】按钮"_s},
    {Kind::Header, "Label23", "Panel1", 162, 50, 660, 28,
     u"以下信息会以电子邮件形式发送到我们的邮箱："_s + mailbox},
    {Kind::Header, "Label24", "Panel1", 162, 87, 693, 28,
     u"我们在收到您的申请邮件后，会立即审核并以电话或电子邮件形式与您联系"_s},
    {Kind::Group, "GroupBox1", "ScrollBox1Content", 26, 8, 839, 321, u"样品申请及应用信息"_s},
    {Kind::Label, "Label2", "GroupBox1", 16, 47, 95, 25, u"申请型号："_s},
    {Kind::Label, "Label3", "GroupBox1", 432, 47, 95, 25, u"型号备注："_s},
    {Kind::Label, "Label4", "GroupBox1", 16, 86, 95, 25, u"申请数量："_s},
    {Kind::Label, "Label28", "GroupBox1", 432, 86, 93, 25, u"用      途："_s},
    {Kind::Label, "Label16", "GroupBox1", 16, 125, 95, 25, u"项目名称："_s},
    {Kind::Label, "Label19", "GroupBox1", 16, 163, 95, 25, u"项目介绍："_s},
    {Kind::Label, "Label17", "GroupBox1", 16, 268, 95, 25, u"项目时间："_s},
    {Kind::Label, "Label25", "GroupBox1", 343, 268, 38, 25, u"个月"_s},
    {Kind::Label, "Label18", "GroupBox1", 432, 268, 95, 25, u"预计用量："_s},
    {Kind::Label, "Label26", "GroupBox1", 783, 268, 38, 25, u"每年"_s},
    {Kind::Edit, "edt_ModelNode", "GroupBox1", 544, 44, 273, 33, u"无"_s},
    {Kind::Combo, "cbb_Model", "GroupBox1", 128, 44, 273, 33, u"SRX-R101 贴片电阻 0603"_s},
    {Kind::Edit, "edt_Count", "GroupBox1", 128, 83, 273, 33, u"1"_s},
    {Kind::Edit, "edt_PrjectName", "GroupBox1", 128, 122, 689, 33, u"XXX设备研发/XXX项目实施等"_s},
    {Kind::Edit, "edt_Dur", "GroupBox1", 128, 265, 209, 33, u"1"_s},
    {Kind::Edit, "edt_Dosage", "GroupBox1", 544, 265, 233, 33, u"500"_s},
    {Kind::Memo, "mmo_Brief", "GroupBox1", 128, 161, 689, 89, u"项目来源和内容简要说明"_s},
    {Kind::Combo, "cbb_Purpose", "GroupBox1", 544, 83, 273, 33, u"新产品研发"_s},
    {Kind::Group, "GroupBox2", "ScrollBox1Content", 26, 351, 839, 338, u"企业信息"_s},
    {Kind::Label, "Label1", "GroupBox2", 16, 50, 95, 25, u"企业名称："_s},
    {Kind::Label, "Label20", "GroupBox2", 16, 89, 95, 25, u"主营业务："_s},
    {Kind::Label, "Label14", "GroupBox2", 16, 128, 95, 25, u"企业性质："_s},
    {Kind::Label, "Label10", "GroupBox2", 16, 167, 95, 25, u"所属地区："_s},
    {Kind::Label, "Label9", "GroupBox2", 16, 208, 95, 25, u"通讯地址："_s},
    {Kind::Label, "Label11", "GroupBox2", 16, 247, 95, 25, u"座机号码："_s},
    {Kind::Label, "Label12", "GroupBox2", 432, 247, 95, 25, u"电子邮箱："_s},
    {Kind::Label, "Label13", "GroupBox2", 16, 286, 95, 25, u"企业网址："_s},
    {Kind::Edit, "edt_Company", "GroupBox2", 128, 47, 689, 33, u"请输入完整的企业名称"_s},
    {Kind::Edit, "edt_CompanyAddress", "GroupBox2", 128, 205, 689, 33, {}},
    {Kind::Combo, "cbb_Region1", "GroupBox2", 128, 164, 201, 33, u"北京市"_s},
    {Kind::Combo, "cbb_Region2", "GroupBox2", 364, 164, 205, 33, u"东城区"_s},
    {Kind::Edit, "edt_CompanyPhone", "GroupBox2", 128, 244, 273, 33, {}},
    {Kind::Edit, "edt_CompanyEMail", "GroupBox2", 544, 244, 273, 33, {}},
    {Kind::Edit, "edt_CompanyWeb", "GroupBox2", 128, 283, 689, 33, u"http://www."_s},
    {Kind::Combo, "cbb_Person", "GroupBox2", 128, 125, 201, 33, u"国有企业"_s},
    {Kind::Edit, "edt__Region3", "GroupBox2", 592, 164, 225, 33, {}},
    {Kind::Edit, "edt_MainBusiness", "GroupBox2", 128, 86, 689, 33, u"一句话概况说明业务范围"_s},
    {Kind::Group, "GroupBox3", "ScrollBox1Content", 26, 707, 839, 178, u"申请人信息"_s},
    {Kind::Label, "Label5", "GroupBox3", 16, 45, 76, 25, u"申请人："_s},
    {Kind::Label, "Label6", "GroupBox3", 432, 45, 95, 25, u"联系电话："_s},
    {Kind::Label, "Label7", "GroupBox3", 16, 84, 57, 25, u"职位："_s},
    {Kind::Label, "Label8", "GroupBox3", 432, 84, 95, 25, u"邮箱地址："_s},
    {Kind::Label, "Label15", "GroupBox3", 16, 123, 95, 25, u"收货地址："_s},
    {Kind::Combo, "cbb_Duty", "GroupBox3", 128, 81, 273, 33, u"总经理"_s},
    {Kind::Edit, "edt_Phone", "GroupBox3", 544, 42, 273, 33, {}},
    {Kind::Edit, "edt_EMail", "GroupBox3", 544, 81, 273, 33, {}},
    {Kind::Edit, "edt_Proposer", "GroupBox3", 128, 42, 273, 33, {}},
    {Kind::Edit, "edt_Address", "GroupBox3", 128, 120, 689, 33,
     u"请填写从省开始的完整详细收货地址"_s},
    {Kind::Group, "GroupBox4", "ScrollBox1Content", 26, 902, 839, 178, u"其它信息"_s},
    {Kind::Label, "Label32", "GroupBox4", 16, 45, 95, 25, u"备注说明："_s},
    {Kind::Memo, "mmo_OtherInfo", "GroupBox4", 128, 48, 689, 113,
     u"与申请样品有关的任何补充信息、补充说明"_s},
    {Kind::Label, "Label21", "", 218, 755, 349, 25, u"以邮件形式发送到"_s + mailbox},
    {Kind::Label, "Label27", "", 218, 786, 569, 25,
     u"以若24小时未收到电话或邮件回复，请拨打电话0311-5550188咨询"_s},
    {Kind::Button, "btn_SendEMail", "", 28, 766, 175, 41, u"发送申请信息"_s},
};

QFont face(int pixelSize) {
    QFont font;
    font.setFamilies({u"Microsoft YaHei"_s, u"微软雅黑"_s, u"Noto Sans CJK SC"_s});
    font.setPixelSize(pixelSize);
    return font;
}

QWidget* make(const Control& control, QWidget* parent) {
    switch (control.kind) {
    case Kind::Label:
    case Kind::Header:
        return new QLabel(control.text, parent);
    case Kind::Edit: {
        auto* edit = new QLineEdit(control.text, parent);
        edit->setCursorPosition(0);
        return edit;
    }
    case Kind::Combo: {
        auto* combo = new QComboBox(parent);
        combo->setEditable(true);
        combo->lineEdit()->setFont(face(19));
        combo->view()->setFont(face(19));
        combo->setMaxVisibleItems(8);
        combo->setEditText(control.text);
        return combo;
    }
    case Kind::Memo: {
        auto* memo = new QPlainTextEdit(parent);
        memo->setPlainText(control.text + u'\n');
        memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        return memo;
    }
    case Kind::Group:
        return new QGroupBox(control.text, parent);
    case Kind::Panel:
        return new QWidget(parent);
    case Kind::Image: {
        auto* image = new QLabel(parent);
        image->setPixmap(QPixmap(u":/images/logo.png"_s));
        return image;
    }
    case Kind::Button:
        return new QPushButton(control.text, parent);
    }
    return nullptr;
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QApplication::setFont(face(19));
    QFile sheet(u":/styles/MetropolisUIBlue.qss"_s);
    if (sheet.open(QIODevice::ReadOnly))
        application.setStyleSheet(QString::fromUtf8(sheet.readAll()));

    QWidget window;
    window.setObjectName(u"Form_Main"_s);
    window.setWindowTitle(u"Norvane-样品申请"_s);
    window.setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    window.setFixedSize(913, 831);
    window.setFont(face(19));

    auto* scrollBox = new QScrollArea(&window);
    scrollBox->setObjectName(u"ScrollBox1"_s);
    scrollBox->setGeometry(0, 130, 913, 619);
    scrollBox->setFont(face(19));
    scrollBox->setFocusPolicy(Qt::NoFocus);
    scrollBox->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scrollBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    content->setObjectName(u"ScrollBox1Content"_s);
    content->resize(891, 1080);
    scrollBox->setWidget(content);

    QHash<QByteArray, QWidget*> byName{{"", &window}, {"ScrollBox1Content", content}};
    for (const Control& control : controls) {
        QWidget* widget = make(control, byName.value(control.parent));
        widget->setObjectName(QLatin1StringView(control.name));
        widget->setGeometry(control.left, control.top, control.width, control.height);
        widget->setFont(face(control.kind == Kind::Header ? 21 : 19));
        byName.insert(control.name, widget);
    }
    // The two lines with the mailbox grow with the address.
    for (const char* name : {"Label21", "Label23"}) {
        QWidget* line = byName.value(name);
        line->resize(qMax(line->width(), line->sizeHint().width()), line->height());
    }

    window.show();
    return QApplication::exec();
}
