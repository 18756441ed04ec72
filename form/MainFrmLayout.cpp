// Builds the request window from its table of controls, then gives each control what the table
// does not hold: the members, the tab order, the labels' buddies and what a screen reader says.
#include "form/ComboAutoComplete.h"
#include "form/Fonts.h"
#include "form/MainFrm.h"
#include "form/MainFrmLayoutTable.h"
#include "form/NamedComboBoxAccessible.h"
#include "form/PickListComboBox.h"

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

#include <type_traits>

using namespace Qt::StringLiterals;
using formtable::Kind;

namespace {

constexpr QSize formSize = formtable::windowSize;
constexpr int scrollBoxHeight = formtable::control("ScrollBox1").height;
// How far the window gives way to a small screen: below this it stays larger than the screen.
constexpr int leastScrollBoxHeight = 120;
constexpr int leastFormWidth = 480;
constexpr int scrollLineStep = 8;
constexpr int comboVisibleItems = 8;

using Built = std::array<QWidget*, formtable::controlCount>;

QLineEdit* edit(QWidget* parent, const QString& text) {
    auto* result = new QLineEdit(text, parent);
    result->setCursorPosition(0);
    return result;
}

QComboBox* combo(QWidget* parent, const QString& initialText) {
    NamedComboBoxAccessible::install();
    // A whole pick list goes in with one call (see replaceItems), and the drop-down measures one
    // item's height for all: a list of thousands of cities opens as fast as one of ten. The model
    // is set before the drop-down exists, which then starts with it.
    auto* result = new PickListComboBox(parent);
    if (auto* list = qobject_cast<QListView*>(result->view()))
        list->setUniformItemSizes(true);
    result->setEditable(true);
    result->lineEdit()->setFont(formFont());
    result->view()->setFont(formFont());
    result->setInsertPolicy(QComboBox::NoInsert);
    new ComboAutoComplete(result);
    result->setMaxVisibleItems(comboVisibleItems);
    result->setEditText(initialText);
    return result;
}

QScrollArea* scrollBox(QWidget* parent) {
    auto* result = new QScrollArea(parent);
    result->setFocusPolicy(Qt::NoFocus);
    result->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    result->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    result->verticalScrollBar()->setSingleStep(scrollLineStep);
    return result;
}

QWidget* make(const formtable::Control& control, QWidget* parent, const QString& mailbox) {
    const QString text = formtable::shownText(control, mailbox);
    QWidget* result = nullptr;
    switch (control.kind) {
    case Kind::Panel:
        result = new QWidget(parent);
        break;
    case Kind::Image: {
        auto* image = new QLabel(parent);
        image->setPixmap(QPixmap(u":/images/logo.png"_s));
        result = image;
        break;
    }
    case Kind::Header:
    case Kind::Label:
        result = new QLabel(text, parent);
        result->setFocusPolicy(Qt::NoFocus);
        break;
    case Kind::Edit:
        result = edit(parent, text);
        break;
    case Kind::DigitsEdit: {
        auto* digits = edit(parent, text);
        static const QRegularExpression digitsOnly(u"[0-9]*"_s);
        digits->setValidator(new QRegularExpressionValidator(digitsOnly, digits));
        result = digits;
        break;
    }
    case Kind::Combo:
        result = combo(parent, text);
        break;
    case Kind::Memo: {
        auto* memo = new QPlainTextEdit(parent);
        memo->setPlainText(text + u'\n');
        memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        memo->setTabChangesFocus(true);
        result = memo;
        break;
    }
    case Kind::Group:
        result = new QGroupBox(text, parent);
        break;
    case Kind::ScrollBox:
        result = scrollBox(parent);
        break;
    case Kind::ScrollContent:
        // Takes the window's font as it is: it shows nothing of its own.
        return formtable::scrollContent(control, parent);
    case Kind::Button:
        result = new QPushButton(text, parent);
        break;
    }
    // Set on each control: a style sheet stops the window's font from reaching the groups.
    result->setFont(controlFont(control.kind));
    return result;
}

// Whether the table's kind of control is built as a Widget.
template <typename Widget> constexpr bool builtAs(Kind kind) {
    switch (kind) {
    case Kind::Panel:
    case Kind::ScrollContent:
        return std::is_same_v<Widget, QWidget>;
    case Kind::Image:
    case Kind::Header:
    case Kind::Label:
        return std::is_same_v<Widget, QLabel>;
    case Kind::Edit:
    case Kind::DigitsEdit:
        return std::is_same_v<Widget, QLineEdit>;
    case Kind::Combo:
        return std::is_same_v<Widget, QComboBox>;
    case Kind::Memo:
        return std::is_same_v<Widget, QPlainTextEdit>;
    case Kind::Group:
        return std::is_same_v<Widget, QGroupBox>;
    case Kind::ScrollBox:
        return std::is_same_v<Widget, QScrollArea>;
    case Kind::Button:
        return std::is_same_v<Widget, QPushButton>;
    }
    return false;
}

// A control of the table, found while compiling: a name the table lacks, or a member of another
// kind, does not build.
template <typename Widget> struct ControlOf {
    consteval ControlOf(const char* name) : index(formtable::indexOf(name)) {
        if (!builtAs<Widget>(formtable::controls[index].kind))
            throw "the member's type is not the control's kind";
    }
    std::size_t index;
};

// Hands a member of the window the control of its name.
class Member {
public:
    template <typename Widget>
    Member(Widget*& member, std::type_identity_t<ControlOf<Widget>> control)
        : m_member(&member), m_index(control.index), m_assign([](void* slot, QWidget* widget) {
              *static_cast<Widget**>(slot) = static_cast<Widget*>(widget);
          }) {}

    void take(const Built& built) const { m_assign(m_member, built[m_index]); }

private:
    void* m_member;
    std::size_t m_index;
    void (*m_assign)(void*, QWidget*);
};

void chainTabs(const Built& built) {
    for (std::size_t i = 1; i < formtable::tabChain.size(); ++i)
        QWidget::setTabOrder(built[formtable::tabChain[i - 1]], built[formtable::tabChain[i]]);
}

// What a screen reader says of a caption: its words, without the colon and the padding.
QString captionWords(const QString& caption) {
    QString words = caption;
    words.remove(u'：');
    words.remove(u' ');
    return words;
}

// Each label is the buddy of the field beside it, which tells a screen reader what labels what;
// the field's name is set too, as the words of the caption.
void labelFields(const Built& built) {
    for (std::size_t i = 0; i < formtable::controlCount; ++i) {
        if (formtable::labels[i] == formtable::none)
            continue;
        auto* caption = static_cast<QLabel*>(built[formtable::labels[i]]);
        caption->setBuddy(built[i]);
        built[i]->setAccessibleName(captionWords(caption->text()));
    }
}

} // namespace

void TForm_Main::createControls() {
    const QString& mailbox = m_environment.mailSettings.recipientAddress;

    setObjectName(formtable::latin1(formtable::windowName));
    setWindowTitle(QStringView(formtable::windowTitle).toString());
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                   Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(formSize);
    setFont(formFont());

    const Built built = formtable::build(*this, [&mailbox](const auto& control, QWidget* parent) {
        return make(control, parent, mailbox);
    });
    const Member members[] = {
        {Panel1, "Panel1"},
        {Image1, "Image1"},
        {Label22, "Label22"},
        {Label23, "Label23"},
        {Label24, "Label24"},
        {ScrollBox1, "ScrollBox1"},
        {GroupBox1, "GroupBox1"},
        {Label2, "Label2"},
        {Label3, "Label3"},
        {Label4, "Label4"},
        {Label28, "Label28"},
        {Label16, "Label16"},
        {Label19, "Label19"},
        {Label17, "Label17"},
        {Label25, "Label25"},
        {Label18, "Label18"},
        {Label26, "Label26"},
        {edt_ModelNode, "edt_ModelNode"},
        {cbb_Model, "cbb_Model"},
        {edt_Count, "edt_Count"},
        {edt_PrjectName, "edt_PrjectName"},
        {edt_Dur, "edt_Dur"},
        {edt_Dosage, "edt_Dosage"},
        {mmo_Brief, "mmo_Brief"},
        {cbb_Purpose, "cbb_Purpose"},
        {GroupBox2, "GroupBox2"},
        {Label1, "Label1"},
        {Label20, "Label20"},
        {Label14, "Label14"},
        {Label10, "Label10"},
        {Label9, "Label9"},
        {Label11, "Label11"},
        {Label12, "Label12"},
        {Label13, "Label13"},
        {edt_Company, "edt_Company"},
        {edt_CompanyAddress, "edt_CompanyAddress"},
        {cbb_Region1, "cbb_Region1"},
        {cbb_Region2, "cbb_Region2"},
        {edt_CompanyPhone, "edt_CompanyPhone"},
        {edt_CompanyEMail, "edt_CompanyEMail"},
        {edt_CompanyWeb, "edt_CompanyWeb"},
        {cbb_Person, "cbb_Person"},
        {edt__Region3, "edt__Region3"},
        {edt_MainBusiness, "edt_MainBusiness"},
        {GroupBox3, "GroupBox3"},
        {Label5, "Label5"},
        {Label6, "Label6"},
        {Label7, "Label7"},
        {Label8, "Label8"},
        {Label15, "Label15"},
        {cbb_Duty, "cbb_Duty"},
        {edt_Phone, "edt_Phone"},
        {edt_EMail, "edt_EMail"},
        {edt_Proposer, "edt_Proposer"},
        {edt_Address, "edt_Address"},
        {GroupBox4, "GroupBox4"},
        {Label32, "Label32"},
        {mmo_OtherInfo, "mmo_OtherInfo"},
        {Label21, "Label21"},
        {Label27, "Label27"},
        {btn_SendEMail, "btn_SendEMail"},
    };
    for (const Member& member : members)
        member.take(built);

    chainTabs(built);
    labelFields(built);
    nameControls();
}

void TForm_Main::nameControls() {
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
    const int leastHeight = formSize.height() - (scrollBoxHeight - leastScrollBoxHeight);
    const QSize fitted(qBound(leastFormWidth, room.width(), formSize.width()),
                       qBound(leastHeight, room.height(), formSize.height()));
    const int shift = fitted.height() - height();
    setFixedSize(fitted);
    Panel1->resize(fitted.width(), Panel1->height());
    ScrollBox1->resize(fitted.width(), ScrollBox1->height() + shift);
    ScrollBox1->setHorizontalScrollBarPolicy(
        fitted.width() < formSize.width() ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    for (QWidget* footer : {static_cast<QWidget*>(Label21), static_cast<QWidget*>(Label27),
                            static_cast<QWidget*>(btn_SendEMail)})
        footer->move(footer->x(), footer->y() + shift);
}
