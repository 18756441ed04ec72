// Builds the request window from its table of controls, then gives each control what the table
// does not hold: the members, the tab order, the labels' buddies and what a screen reader says.
#include "form/ComboAutoComplete.h"
#include "form/Fonts.h"
#include "form/FramePlacement.h"
#include "form/MainFrm.h"
#include "form/MainFrmLayoutBuild.h"
#include "form/MemoLengthLimit.h"
#include "form/NamedComboBoxAccessible.h"
#include "form/OneLineValidator.h"
#include "form/PickListComboBox.h"
#include "ui/MessageBoxes.h"

#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QWindow>

#include <type_traits>
#include <utility>

using namespace Qt::StringLiterals;
using formtable::Kind;

namespace {

constexpr QSize formSize = formtable::windowSize;
constexpr int scrollBoxHeight = formtable::control("ScrollBox1").height;
// How far the window gives way to a small screen: below this it stays larger than the screen.
constexpr int leastScrollBoxHeight = 120;
constexpr QSize leastFormSize(480, formSize.height() - (scrollBoxHeight - leastScrollBoxHeight));
constexpr int scrollLineStep = 8;
constexpr int comboVisibleItems = 8;

using Built = std::array<QWidget*, formtable::controlCount>;

QLineEdit* edit(QWidget* parent, const QString& text) {
    auto* result = new QLineEdit(parent);
    result->setMaxLength(longestFieldText);
    result->setText(text);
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
    result->lineEdit()->setMaxLength(longestFieldText);
    result->setValidator(new OneLineValidator(result));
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
    case Kind::Edit: {
        auto* line = edit(parent, text);
        line->setValidator(new OneLineValidator(line));
        result = line;
        break;
    }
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

// The widget type of a member of the window.
template <auto member>
using WidgetOf =
    std::remove_pointer_t<std::remove_cvref_t<decltype(std::declval<TForm_Main&>().*member)>>;

// A member of the window and the row of the table whose control it is handed.
struct Binding {
    std::size_t index;
    void (*take)(TForm_Main& window, QWidget* control);
};

template <auto member> consteval Binding bind(ControlOf<WidgetOf<member>> control) {
    return {control.index, [](TForm_Main& window, QWidget* widget) {
                window.*member = static_cast<WidgetOf<member>*>(widget);
            }};
}

constexpr Binding bindings[] = {
    bind<&TForm_Main::Panel1>("Panel1"),
    bind<&TForm_Main::Image1>("Image1"),
    bind<&TForm_Main::Label22>("Label22"),
    bind<&TForm_Main::Label23>("Label23"),
    bind<&TForm_Main::Label24>("Label24"),
    bind<&TForm_Main::ScrollBox1>("ScrollBox1"),
    bind<&TForm_Main::GroupBox1>("GroupBox1"),
    bind<&TForm_Main::Label2>("Label2"),
    bind<&TForm_Main::Label3>("Label3"),
    bind<&TForm_Main::Label4>("Label4"),
    bind<&TForm_Main::Label28>("Label28"),
    bind<&TForm_Main::Label16>("Label16"),
    bind<&TForm_Main::Label19>("Label19"),
    bind<&TForm_Main::Label17>("Label17"),
    bind<&TForm_Main::Label25>("Label25"),
    bind<&TForm_Main::Label18>("Label18"),
    bind<&TForm_Main::Label26>("Label26"),
    bind<&TForm_Main::edt_ModelNode>("edt_ModelNode"),
    bind<&TForm_Main::cbb_Model>("cbb_Model"),
    bind<&TForm_Main::edt_Count>("edt_Count"),
    bind<&TForm_Main::edt_PrjectName>("edt_PrjectName"),
    bind<&TForm_Main::edt_Dur>("edt_Dur"),
    bind<&TForm_Main::edt_Dosage>("edt_Dosage"),
    bind<&TForm_Main::mmo_Brief>("mmo_Brief"),
    bind<&TForm_Main::cbb_Purpose>("cbb_Purpose"),
    bind<&TForm_Main::GroupBox2>("GroupBox2"),
    bind<&TForm_Main::Label1>("Label1"),
    bind<&TForm_Main::Label20>("Label20"),
    bind<&TForm_Main::Label14>("Label14"),
    bind<&TForm_Main::Label10>("Label10"),
    bind<&TForm_Main::Label9>("Label9"),
    bind<&TForm_Main::Label11>("Label11"),
    bind<&TForm_Main::Label12>("Label12"),
    bind<&TForm_Main::Label13>("Label13"),
    bind<&TForm_Main::edt_Company>("edt_Company"),
    bind<&TForm_Main::edt_CompanyAddress>("edt_CompanyAddress"),
    bind<&TForm_Main::cbb_Region1>("cbb_Region1"),
    bind<&TForm_Main::cbb_Region2>("cbb_Region2"),
    bind<&TForm_Main::edt_CompanyPhone>("edt_CompanyPhone"),
    bind<&TForm_Main::edt_CompanyEMail>("edt_CompanyEMail"),
    bind<&TForm_Main::edt_CompanyWeb>("edt_CompanyWeb"),
    bind<&TForm_Main::cbb_Person>("cbb_Person"),
    bind<&TForm_Main::edt__Region3>("edt__Region3"),
    bind<&TForm_Main::edt_MainBusiness>("edt_MainBusiness"),
    bind<&TForm_Main::GroupBox3>("GroupBox3"),
    bind<&TForm_Main::Label5>("Label5"),
    bind<&TForm_Main::Label6>("Label6"),
    bind<&TForm_Main::Label7>("Label7"),
    bind<&TForm_Main::Label8>("Label8"),
    bind<&TForm_Main::Label15>("Label15"),
    bind<&TForm_Main::cbb_Duty>("cbb_Duty"),
    bind<&TForm_Main::edt_Phone>("edt_Phone"),
    bind<&TForm_Main::edt_EMail>("edt_EMail"),
    bind<&TForm_Main::edt_Proposer>("edt_Proposer"),
    bind<&TForm_Main::edt_Address>("edt_Address"),
    bind<&TForm_Main::GroupBox4>("GroupBox4"),
    bind<&TForm_Main::Label32>("Label32"),
    bind<&TForm_Main::mmo_OtherInfo>("mmo_OtherInfo"),
    bind<&TForm_Main::Label21>("Label21"),
    bind<&TForm_Main::Label27>("Label27"),
    bind<&TForm_Main::btn_SendEMail>("btn_SendEMail"),
};

// Every row of the table is one member's, but a scroll box's content: the box holds it.
constexpr bool everyRowBound() {
    for (std::size_t i = 0; i < formtable::controlCount; ++i) {
        int members = 0;
        for (const Binding& binding : bindings)
            members += binding.index == i ? 1 : 0;
        if (members != (formtable::controls[i].kind == Kind::ScrollContent ? 0 : 1))
            return false;
    }
    return true;
}
static_assert(everyRowBound(), "a row of the table has no member of the window, or two");

constexpr bool sameName(std::string_view control, QStringView field) {
    if (control.size() != std::size_t(field.size()))
        return false;
    for (std::size_t i = 0; i < control.size(); ++i) {
        if (char16_t(control[i]) != field[qsizetype(i)].unicode())
            return false;
    }
    return true;
}

// The row of each field's control, in the order of requestFields. A field the table lacks, or a
// memo's field on another control (or the other way round), does not build.
constexpr auto fieldRows = [] {
    std::array<std::size_t, requestFields.size()> rows{};
    for (std::size_t field = 0; field < requestFields.size(); ++field) {
        std::size_t row = 0;
        while (row < formtable::controlCount &&
               !sameName(formtable::controls[row].name, requestFields[field].name))
            ++row;
        if (row == formtable::controlCount)
            throw "a field of the request has no control in the table";
        if ((formtable::controls[row].kind == Kind::Memo) != holdsLineBreaks(requestFields[field]))
            throw "a field that holds line breaks has no memo, or a memo's field holds none";
        rows[field] = row;
    }
    return rows;
}();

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
    setWindowTitle(formtable::windowTitleText());
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                   Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(formSize);
    setFont(formFont());

    const Built built = formtable::build(*this, [&mailbox](const auto& control, QWidget* parent) {
        return make(control, parent, mailbox);
    });
    for (const Binding& binding : bindings)
        binding.take(*this, built[binding.index]);
    for (std::size_t field = 0; field < requestFields.size(); ++field)
        m_fieldControls[field] = built[fieldRows[field]];
    for (std::size_t i = 0; i < formtable::controlCount; ++i) {
        if (formtable::controls[i].hover == formtable::Hover::Focus)
            m_hoverControls << built[i];
    }

    chainTabs(built);
    labelFields(built);
    nameControls();
    limitTextLengths();
}

void TForm_Main::limitTextLengths() {
    // Every field holds no more than the draft can keep (request/RequestDraft.h): a line edit
    // cuts a longer paste by itself (see edit() and combo()), a memo is held to the same length
    // and says so.
    for (std::size_t field = 0; field < requestFields.size(); ++field) {
        if (!holdsLineBreaks(requestFields[field]))
            continue;
        auto* memo = static_cast<QPlainTextEdit*>(m_fieldControls[field]); // see fieldRows
        auto* limit = new MemoLengthLimit(memo, longestFieldText);
        connect(limit, &MemoLengthLimit::textCut, this, [this, memo] {
            m_environment.messageBoxes->information(
                u"%1最多可填写%2个字符，超出的部分已删去。"_s.arg(memo->accessibleName())
                    .arg(longestFieldText));
        });
    }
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
    mmo_Brief->setAccessibleDescription(
        u"至少输入%1个字符"_s.arg(requestField(&RequestTexts::mmo_Brief).leastLength));
}

void TForm_Main::placeOnScreen() {
    const QScreen* desktop = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!desktop)
        return;
    // The submit button must stay on screen: a screen too small for the window gets one that
    // fits, frame included. The client area is placed itself: a move() of the frame would reckon
    // with the frame the widget saw last, which under X11 may still be none.
    const QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    const QRect client = placeInFrame(desktop->availableGeometry(), frame, formSize, leastFormSize);
    fitInto(client.size());
    setGeometry(client);
}

void TForm_Main::fitInto(QSize fitted) {
    // The header and the band with the button keep their sizes and stay whole; the scroll box
    // gives up what the screen lacks, and its range grows by as much.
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
