// The anchor of the start-up measurement: a bare Qt Widgets program that shows the same window as
// sample-request — the same 61 controls with the same kinds, names, places, sizes, fonts, texts
// and style sheet — and nothing else: no settings, no pick lists, no mail, no mouse rules. The
// combo boxes show the texts the program shows with the shipped config.xml. It builds from the
// program's own table of controls, which it includes, and links nothing of the program.

#include "form/MainFrmLayoutBuild.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>

#include <string_view>
#include <utility>

using namespace Qt::StringLiterals;
using formtable::Kind;

namespace {

const QString mailbox = u"samples@example.com"_s;

// What the combo boxes show with the shipped config.xml.
constexpr std::pair<std::string_view, std::u16string_view> shownItems[] = {
    {"cbb_Model", u"SRX-R101 贴片电阻 0603"},
    {"cbb_Purpose", u"新产品研发"},
    {"cbb_Region1", u"北京市"},
    {"cbb_Region2", u"东城区"},
    {"cbb_Person", u"国有企业"},
    {"cbb_Duty", u"总经理"},
};

QString shownText(const formtable::Control& control) {
    if (control.kind == Kind::Combo)
        for (const auto& [name, item] : shownItems)
            if (name == control.name)
                return QStringView(item).toString();
    return formtable::shownText(control, mailbox);
}

QFont face(int pixelSize) {
    QFont font;
    font.setFamilies({u"Microsoft YaHei"_s, u"微软雅黑"_s, u"Noto Sans CJK SC"_s});
    font.setPixelSize(pixelSize);
    return font;
}

QWidget* make(const formtable::Control& control, QWidget* parent) {
    const QString text = shownText(control);
    QWidget* widget = nullptr;
    switch (control.kind) {
    case Kind::Label:
    case Kind::Header:
        widget = new QLabel(text, parent);
        break;
    case Kind::Edit:
    case Kind::DigitsEdit: {
        auto* edit = new QLineEdit(text, parent);
        edit->setCursorPosition(0);
        widget = edit;
        break;
    }
    case Kind::Combo: {
        auto* combo = new QComboBox(parent);
        combo->setEditable(true);
        combo->lineEdit()->setFont(face(19));
        combo->view()->setFont(face(19));
        combo->setMaxVisibleItems(8);
        combo->setEditText(text);
        widget = combo;
        break;
    }
    case Kind::Memo: {
        auto* memo = new QPlainTextEdit(parent);
        memo->setPlainText(text + u'\n');
        memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        widget = memo;
        break;
    }
    case Kind::Group:
        widget = new QGroupBox(text, parent);
        break;
    case Kind::Panel:
        widget = new QWidget(parent);
        break;
    case Kind::Image: {
        auto* image = new QLabel(parent);
        image->setPixmap(QPixmap(u":/images/logo.png"_s));
        widget = image;
        break;
    }
    case Kind::ScrollBox: {
        auto* scrollBox = new QScrollArea(parent);
        scrollBox->setFocusPolicy(Qt::NoFocus);
        scrollBox->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        scrollBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        widget = scrollBox;
        break;
    }
    case Kind::ScrollContent:
        return formtable::scrollContent(control, parent);
    case Kind::Button:
        widget = new QPushButton(text, parent);
        break;
    }
    widget->setFont(face(control.kind == Kind::Header ? 21 : 19));
    return widget;
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QApplication::setFont(face(19));
    QFile sheet(u":/styles/MetropolisUIBlue.qss"_s);
    if (sheet.open(QIODevice::ReadOnly))
        application.setStyleSheet(QString::fromUtf8(sheet.readAll()));

    QWidget window;
    window.setObjectName(formtable::latin1(formtable::windowName));
    window.setWindowTitle(formtable::windowTitleText());
    window.setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    window.setFixedSize(formtable::windowSize);
    window.setFont(face(19));
    formtable::build(window, make);

    window.show();
    return QApplication::exec();
}
