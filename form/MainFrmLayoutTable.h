#pragma once

// The controls of the request window in one table: kind, name, parent, place, size, text, tab
// position, the label that names a field and what the pointer's entry does. The window is built
// from it (MainFrmLayoutBuild.h), and so is the bare copy of the window that the start-up
// benchmark measures the program against. The table needs no widget: the maker's tools measure
// the window's lines from it.

#include <QLatin1StringView>
#include <QSize>
#include <QString>

#include <array>
#include <cstddef>
#include <string_view>

namespace formtable {

enum class Kind : unsigned char {
    Panel,  // a plain container
    Image,  // the maker's logo
    Header, // a line of the header, in the larger face
    Label,
    Edit,
    DigitsEdit, // takes the digits 0 to 9 only
    Combo,
    Memo, // its text is one line ended by a line break
    Group,
    ScrollBox,
    ScrollContent, // what its scroll box scrolls
    Button,
};

// Neither a control that takes no keyboard focus nor a container that holds none has a place in
// the tab order.
inline constexpr int noTab = -1;

// What the pointer entering a control does (TForm_Main::MouseEnter): nothing, or give it the
// focus, and near an edge of the scroll box scroll on by a step.
enum class Hover : unsigned char { Nothing, Focus };

struct Control {
    Kind kind;
    std::string_view name;
    std::string_view parent; // empty: the window itself
    int left, top, width, height;
    std::u16string_view text = {}; // caption or initial text
    int tab = noTab;               // place in its parent's tab order
    std::string_view label = {};   // the label that names this field
    Hover hover = Hover::Nothing;
    bool followedByMailbox = false; // the request mailbox address follows the text
};

inline constexpr std::string_view windowName = "Form_Main";
inline constexpr std::u16string_view windowTitle = u"Norvane-样品申请";
// The title of the window and of the boxes it shows.
inline QString windowTitleText() {
    return QStringView(windowTitle).toString();
}
inline constexpr QSize windowSize(913, 831);

// In the order of their creation, which is also the order they stack in: a parent before its
// children.
inline constexpr Control controls[] = {
    // Header.
    {Kind::Panel, "Panel1", "", 0, 0, 913, 130, u"", 2},
    {Kind::Image, "Image1", "Panel1", 1, 1, 128, 128},
    {Kind::Header, "Label22", "Panel1", 162, 11, 630, 28,
     u"请您如实填写以下信息，并在填写完成后点击【发送申请信息】按钮"},
    {Kind::Header, "Label23", "Panel1", 162, 50, 660, 28,
     u"以下信息会以电子邮件形式发送到我们的邮箱：", noTab, "", Hover::Nothing, true},
    {Kind::Header, "Label24", "Panel1", 162, 87, 693, 28,
     u"我们在收到您的申请邮件后，会立即审核并以电话或电子邮件形式与您联系"},

    // The scrolling area with the four groups.
    {Kind::ScrollBox, "ScrollBox1", "", 0, 130, 913, 619, u"", 1},
    {Kind::ScrollContent, "ScrollBox1Content", "ScrollBox1", 0, 0, 26 + 839 + 26, 1080, u"", 0},

    {Kind::Group, "GroupBox1", "ScrollBox1Content", 26, 8, 839, 321, u"样品申请及应用信息", 0},
    {Kind::Label, "Label2", "GroupBox1", 16, 47, 95, 25, u"申请型号："},
    {Kind::Label, "Label3", "GroupBox1", 432, 47, 95, 25, u"型号备注："},
    {Kind::Label, "Label4", "GroupBox1", 16, 86, 95, 25, u"申请数量："},
    {Kind::Label, "Label28", "GroupBox1", 432, 86, 93, 25, u"用      途："},
    {Kind::Label, "Label16", "GroupBox1", 16, 125, 95, 25, u"项目名称："},
    {Kind::Label, "Label19", "GroupBox1", 16, 163, 95, 25, u"项目介绍："},
    {Kind::Label, "Label17", "GroupBox1", 16, 268, 95, 25, u"项目时间："},
    {Kind::Label, "Label25", "GroupBox1", 343, 268, 38, 25, u"个月"},
    {Kind::Label, "Label18", "GroupBox1", 432, 268, 95, 25, u"预计用量："},
    {Kind::Label, "Label26", "GroupBox1", 783, 268, 38, 25, u"每年"},
    {Kind::Edit, "edt_ModelNode", "GroupBox1", 544, 44, 273, 33, u"无", 0, "Label3", Hover::Focus},
    {Kind::Combo, "cbb_Model", "GroupBox1", 128, 44, 273, 33, u"cbb_Model", 1, "Label2",
     Hover::Focus},
    {Kind::DigitsEdit, "edt_Count", "GroupBox1", 128, 83, 273, 33, u"1", 2, "Label4", Hover::Focus},
    {Kind::Edit, "edt_PrjectName", "GroupBox1", 128, 122, 689, 33, u"XXX设备研发/XXX项目实施等", 3,
     "Label16", Hover::Focus},
    {Kind::Edit, "edt_Dur", "GroupBox1", 128, 265, 209, 33, u"1", 4, "Label17", Hover::Focus},
    {Kind::DigitsEdit, "edt_Dosage", "GroupBox1", 544, 265, 233, 33, u"500", 5, "Label18",
     Hover::Focus},
    {Kind::Memo, "mmo_Brief", "GroupBox1", 128, 161, 689, 89, u"项目来源和内容简要说明", 6,
     "Label19", Hover::Focus},
    {Kind::Combo, "cbb_Purpose", "GroupBox1", 544, 83, 273, 33, u"ComboBox1", 7, "Label28",
     Hover::Focus},

    {Kind::Group, "GroupBox2", "ScrollBox1Content", 26, 351, 839, 338, u"企业信息", 1},
    {Kind::Label, "Label1", "GroupBox2", 16, 50, 95, 25, u"企业名称："},
    {Kind::Label, "Label20", "GroupBox2", 16, 89, 95, 25, u"主营业务："},
    {Kind::Label, "Label14", "GroupBox2", 16, 128, 95, 25, u"企业性质："},
    {Kind::Label, "Label10", "GroupBox2", 16, 167, 95, 25, u"所属地区："},
    {Kind::Label, "Label9", "GroupBox2", 16, 208, 95, 25, u"通讯地址："},
    {Kind::Label, "Label11", "GroupBox2", 16, 247, 95, 25, u"座机号码："},
    {Kind::Label, "Label12", "GroupBox2", 432, 247, 95, 25, u"电子邮箱："},
    {Kind::Label, "Label13", "GroupBox2", 16, 286, 95, 25, u"企业网址："},
    {Kind::Edit, "edt_Company", "GroupBox2", 128, 47, 689, 33, u"请输入完整的企业名称", 0, "Label1",
     Hover::Focus},
    {Kind::Edit, "edt_CompanyAddress", "GroupBox2", 128, 205, 689, 33, u"", 1, "Label9",
     Hover::Focus},
    {Kind::Combo, "cbb_Region1", "GroupBox2", 128, 164, 201, 33, u"ComboBox1", 2, "Label10",
     Hover::Focus},
    {Kind::Combo, "cbb_Region2", "GroupBox2", 364, 164, 205, 33, u"ComboBox1", 3, "", Hover::Focus},
    {Kind::Edit, "edt_CompanyPhone", "GroupBox2", 128, 244, 273, 33, u"", 4, "Label11",
     Hover::Focus},
    {Kind::Edit, "edt_CompanyEMail", "GroupBox2", 544, 244, 273, 33, u"", 5, "Label12",
     Hover::Focus},
    {Kind::Edit, "edt_CompanyWeb", "GroupBox2", 128, 283, 689, 33, u"http://www.", 6, "Label13",
     Hover::Focus},
    {Kind::Combo, "cbb_Person", "GroupBox2", 128, 125, 201, 33, u"ComboBox1", 7, "Label14",
     Hover::Focus},
    {Kind::Edit, "edt__Region3", "GroupBox2", 592, 164, 225, 33, u"", 8, "", Hover::Focus},
    {Kind::Edit, "edt_MainBusiness", "GroupBox2", 128, 86, 689, 33, u"一句话概况说明业务范围", 9,
     "Label20", Hover::Focus},

    {Kind::Group, "GroupBox3", "ScrollBox1Content", 26, 707, 839, 178, u"申请人信息", 2},
    {Kind::Label, "Label5", "GroupBox3", 16, 45, 76, 25, u"申请人："},
    {Kind::Label, "Label6", "GroupBox3", 432, 45, 95, 25, u"联系电话："},
    {Kind::Label, "Label7", "GroupBox3", 16, 84, 57, 25, u"职位："},
    {Kind::Label, "Label8", "GroupBox3", 432, 84, 95, 25, u"邮箱地址："},
    {Kind::Label, "Label15", "GroupBox3", 16, 123, 95, 25, u"收货地址："},
    {Kind::Combo, "cbb_Duty", "GroupBox3", 128, 81, 273, 33, u"ComboBox1", 0, "Label7",
     Hover::Focus},
    {Kind::Edit, "edt_Phone", "GroupBox3", 544, 42, 273, 33, u"", 1, "Label6", Hover::Focus},
    {Kind::Edit, "edt_EMail", "GroupBox3", 544, 81, 273, 33, u"", 2, "Label8", Hover::Focus},
    {Kind::Edit, "edt_Proposer", "GroupBox3", 128, 42, 273, 33, u"", 3, "Label5", Hover::Focus},
    {Kind::Edit, "edt_Address", "GroupBox3", 128, 120, 689, 33, u"请填写从省开始的完整详细收货地址",
     4, "Label15", Hover::Focus},

    {Kind::Group, "GroupBox4", "ScrollBox1Content", 26, 902, 839, 178, u"其它信息", 3},
    {Kind::Label, "Label32", "GroupBox4", 16, 45, 95, 25, u"备注说明："},
    {Kind::Memo, "mmo_OtherInfo", "GroupBox4", 128, 48, 689, 113,
     u"与申请样品有关的任何补充信息、补充说明", 0, "Label32", Hover::Nothing},

    // Footer.
    {Kind::Label, "Label21", "", 218, 755, 349, 25, u"以邮件形式发送到", noTab, "", Hover::Nothing,
     true},
    {Kind::Label, "Label27", "", 218, 786, 569, 25,
     u"以若24小时未收到电话或邮件回复，请拨打电话0311-5550188咨询"},
    {Kind::Button, "btn_SendEMail", "", 28, 766, 175, 41, u"发送申请信息", 0, "", Hover::Focus},
};

inline constexpr std::size_t controlCount = std::size(controls);
// Stands for the window where an index of a control is expected, and for no control at all.
inline constexpr std::size_t none = controlCount;

constexpr std::size_t indexOf(std::string_view name) {
    if (name.empty())
        return none;
    for (std::size_t i = 0; i < controlCount; ++i)
        if (controls[i].name == name)
            return i;
    throw "the table has no control of that name";
}

constexpr const Control& control(std::string_view name) {
    return controls[indexOf(name)];
}

// For each control, the index of another one named in its row, or none.
template <std::string_view Control::*Column> constexpr auto indicesOf() {
    std::array<std::size_t, controlCount> result{};
    for (std::size_t i = 0; i < controlCount; ++i)
        result[i] = indexOf(controls[i].*Column);
    return result;
}
inline constexpr auto parents = indicesOf<&Control::parent>();
inline constexpr auto labels = indicesOf<&Control::label>();

constexpr bool takesFocus(Kind kind) {
    return kind == Kind::Edit || kind == Kind::DigitsEdit || kind == Kind::Combo ||
           kind == Kind::Memo || kind == Kind::Button;
}

constexpr std::size_t focusCount() {
    std::size_t count = 0;
    for (const Control& each : controls)
        count += takesFocus(each.kind) ? 1 : 0;
    return count;
}

using TabChain = std::array<std::size_t, focusCount()>;

// Each container's children by their places in its tab order; a container's own fields stand
// where the container stands.
constexpr void appendTabChain(std::size_t container, TabChain& chain, std::size_t& length) {
    for (int tab = 0; tab < static_cast<int>(controlCount); ++tab)
        for (std::size_t i = 0; i < controlCount; ++i) {
            if (parents[i] != container || controls[i].tab != tab)
                continue;
            if (takesFocus(controls[i].kind))
                chain[length++] = i;
            else
                appendTabChain(i, chain, length);
        }
}

// The controls that take the focus, in the order the Tab key visits them.
inline constexpr TabChain tabChain = [] {
    TabChain chain{};
    std::size_t length = 0;
    appendTabChain(none, chain, length);
    if (length != chain.size())
        throw "a control that takes the focus has no place in the tab order";
    return chain;
}();

constexpr bool wellFormed() {
    for (std::size_t i = 0; i < controlCount; ++i) {
        const Control& each = controls[i];
        for (std::size_t j = 0; j < i; ++j)
            if (controls[j].name == each.name ||
                (parents[j] == parents[i] && each.tab != noTab && controls[j].tab == each.tab))
                return false;
        const bool parentFirst = parents[i] == none || parents[i] < i;
        const bool contentInScrollBox =
            (each.kind == Kind::ScrollContent) ==
            (parents[i] != none && controls[parents[i]].kind == Kind::ScrollBox);
        const bool labelBeside = labels[i] == none || (controls[labels[i]].kind == Kind::Label &&
                                                       parents[labels[i]] == parents[i]);
        const bool hoverFocusable = each.hover == Hover::Nothing || takesFocus(each.kind);
        if (!parentFirst || !contentInScrollBox || !labelBeside || !hoverFocusable)
            return false;
    }
    return true;
}
static_assert(wellFormed(), "names are unique, tab places unique among siblings, a parent comes "
                            "before its children, a scroll box holds its content alone, a field's "
                            "label stands beside it and only a control that takes the focus is "
                            "given it by the pointer");

constexpr QLatin1StringView latin1(std::string_view text) {
    return QLatin1StringView(text.data(), static_cast<qsizetype>(text.size()));
}

// A control's text as it is shown, without a copy of the table's characters.
inline QString shownText(const Control& control, const QString& mailbox) {
    const auto text = QString::fromRawData(reinterpret_cast<const QChar*>(control.text.data()),
                                           static_cast<qsizetype>(control.text.size()));
    return control.followedByMailbox ? text + mailbox : text;
}

} // namespace formtable
