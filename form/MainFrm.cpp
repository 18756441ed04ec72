#include "form/MainFrm.h"

#include "settings/Clock.h"
#include "settings/DateTimeValue.h"
#include "settings/PickLists.h"
#include "settings/SettingsDocument.h"
#include "ui/Guarded.h"

#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QLocale>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <QStringListModel>
#include <QWindow>

using namespace Qt::StringLiterals;

namespace {

// Puts a whole list into a combo box at once and selects its first item; an empty list leaves
// the text empty.
void replaceItems(QComboBox* comboBox, const QStringList& items) {
    // Every combo box of the window has a string list model (see the layout).
    static_cast<QStringListModel*>(comboBox->model())->setStringList(items);
    if (items.isEmpty())
        comboBox->setEditText(QString());
    else
        comboBox->setCurrentIndex(0);
}

// Calls back at an exposure of the window that shows frame margins other than those it was
// placed with, and goes once the window has shown a frame at all.
class FrameWatch : public QObject {
public:
    FrameWatch(QWindow* window, QMargins placedWith, std::function<void()> placeAgain)
        : QObject(window), m_window(window), m_placedWith(placedWith),
          m_placeAgain(std::move(placeAgain)) {
        window->installEventFilter(this);
    }

    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        if (event->type() != QEvent::Expose || !m_window->isExposed())
            return false;
        const QMargins frame = m_window->frameMargins();
        if (frame != m_placedWith) {
            m_placedWith = frame;
            m_placeAgain();
        }
        if (!frame.isNull())
            deleteLater();
        return false;
    }

private:
    QWindow* m_window;
    QMargins m_placedWith;
    std::function<void()> m_placeAgain;
};

} // namespace

TForm_Main::TForm_Main(const FormEnvironment& environment, QWidget* parent)
    : QWidget(parent), m_environment(environment) {
    createControls();
    bindMouseHandlers();
    // Only the user's own changes of the province refill the cities; the program's filling runs
    // with the combo box's signals blocked.
    connect(cbb_Region1, &QComboBox::editTextChanged, this,
            [this] { guarded([this] { cbb_Region1Change(cbb_Region1); }); });
    // The request about to go out is kept first, whatever then happens to the send.
    connect(btn_SendEMail, &QAbstractButton::clicked, this, [this] {
        saveDraft();
        guarded([this] { btn_SendEMailClick(btn_SendEMail); });
    });
    guarded([this] { FormCreate(); });
    startDraft();
}

TForm_Main::~TForm_Main() = default;

template <typename Handler> void TForm_Main::guarded(Handler&& handler) {
    runGuarded(*m_environment.messageBoxes, std::forward<Handler>(handler));
}

void TForm_Main::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_placed)
        return;
    m_placed = true;
    placeOnScreen();
    // Under X11 the window manager frames the window only once it is mapped: until then its
    // frame margins read as none, and a window fitted without them would have its title bar
    // above the screen. It is placed again once the frame is known.
    if (QWindow* window = windowHandle())
        new FrameWatch(window, window->frameMargins(), [this] { placeOnScreen(); });
}

void TForm_Main::FormCreate() {
    ApplicationPath = QDir::cleanPath(QDir(m_environment.applicationDir).absolutePath()) + u'/';
    installWheelFilter();

    myXML_Doc = std::make_unique<SettingsDocument>();
    m_citiesByProvince.reset();
    myXML_FileName = ApplicationPath + u"config.xml"_s;
    myXML_Doc->load(myXML_FileName);

    node_Root = myXML_Doc->root();
    const QDateTime now = m_environment.clock->now();
    const std::optional<QDateTime> stored =
        parseSendDateTime(attributeText(node_Root, "sendDateTime"), QLocale());
    // Without a readable time of the last request, a request may be sent at once.
    lastSendDT = stored ? toDateTimeValue(*stored)
                        : toDateTimeValue(now) - resendIntervalMinutes / minutesPerDay;

    node_Comboboxs = comboboxsNode();

    fillPickList(pickList::model, cbb_Model);
    fillPickList(pickList::person, cbb_Person);
    fillPickList(pickList::purpose, cbb_Purpose);
    fillPickList(pickList::duty, cbb_Duty);
    fillPickList(pickList::province, cbb_Region1);
    cbb_Region1Change(cbb_Region1);
}

pugi::xml_node TForm_Main::comboboxsNode() const {
    if (node_Comboboxs)
        return node_Comboboxs;
    // Resolved again so that the error names the element that is missing.
    return requirePickLists(myXML_Doc->document());
}

void TForm_Main::fillPickList(std::string_view elementName, QComboBox* comboBox) {
    const QStringList entries = pickListEntries(requireChildElement(node_Comboboxs, elementName));
    const QSignalBlocker quiet(comboBox);
    replaceItems(comboBox, entries);
}

const QHash<QString, QStringList>& TForm_Main::citiesByProvince() {
    if (m_citiesByProvince)
        return *m_citiesByProvince;
    return m_citiesByProvince.emplace(
        ::citiesByProvince(requireChildElement(comboboxsNode(), pickList::province)));
}

void TForm_Main::cbb_Region1Change(QObject* /*Sender*/) {
    // A document without its region list leaves no stale cities either.
    auto emptied = qScopeGuard([this] { replaceItems(cbb_Region2, {}); });
    const QHash<QString, QStringList>& cities = citiesByProvince();
    emptied.dismiss();
    // No child for the province: no cities.
    replaceItems(cbb_Region2, cities.value(cbb_Region1->currentText()));
}
