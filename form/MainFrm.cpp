#include "form/MainFrm.h"

#include "form/Guarded.h"
#include "form/SplitString.h"
#include "settings/Clock.h"
#include "settings/DateTimeValue.h"
#include "settings/SettingsDocument.h"

#include <QComboBox>
#include <QDir>
#include <QGuiApplication>
#include <QLocale>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QWindow>

using namespace Qt::StringLiterals;

TForm_Main::TForm_Main(const FormEnvironment& environment, QWidget* parent)
    : QWidget(parent), m_environment(environment) {
    createControls();
    bindMouseHandlers();
    // Only the user's own changes of the province refill the cities; the program's filling runs
    // with the combo box's signals blocked.
    connect(cbb_Region1, &QComboBox::editTextChanged, this,
            [this] { guarded([this] { cbb_Region1Change(cbb_Region1); }); });
    connect(btn_SendEMail, &QAbstractButton::clicked, this,
            [this] { guarded([this] { btn_SendEMailClick(btn_SendEMail); }); });
    guarded([this] { FormCreate(); });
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
    if (const QScreen* desktop = screen() ? screen() : QGuiApplication::primaryScreen()) {
        const QRect available = desktop->availableGeometry();
        // The submit button must stay on screen: a screen too small for the window gets one that
        // fits, frame included.
        const QMargins frameMargins = windowHandle() ? windowHandle()->frameMargins() : QMargins();
        fitInto(available.size().shrunkBy(frameMargins));
        QRect frame = frameGeometry();
        frame.moveCenter(available.center());
        // On a screen smaller than the window, keep the title bar within reach.
        move(qMax(frame.left(), available.left()), qMax(frame.top(), available.top()));
    }
}

void TForm_Main::FormCreate() {
    ApplicationPath = QDir::cleanPath(QDir(m_environment.applicationDir).absolutePath()) + u'/';
    // The scratch list lives until the end of this handler, also when a step fails.
    QStringList scratch;
    installWheelFilter();

    myXML_Doc = std::make_unique<SettingsDocument>();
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

    fillPickList("CBB_MODEL", cbb_Model, scratch);
    fillPickList("CBB_PERSON", cbb_Person, scratch);
    fillPickList("CBB_PURPOSE", cbb_Purpose, scratch);
    fillPickList("CBB_DUTY", cbb_Duty, scratch);
    fillPickList("CBB_REGION", cbb_Region1, scratch);
    cbb_Region1Change(cbb_Region1);
}

pugi::xml_node TForm_Main::comboboxsNode() const {
    if (node_Comboboxs)
        return node_Comboboxs;
    // Resolved again so that the error names the element that is missing.
    return requireChildElement(requireChildElement(myXML_Doc->document(), "SAMPLE"), "COMBOBOXS");
}

void TForm_Main::fillPickList(std::string_view elementName, QComboBox* comboBox,
                              QStringList& scratch) {
    const pugi::xml_node element = requireChildElement(node_Comboboxs, elementName);
    mySplitString(attributeText(element, "items"), u"|"_s, scratch);
    const QSignalBlocker quiet(comboBox);
    comboBox->clear();
    comboBox->setEditText(QString());
    comboBox->addItems(scratch);
    if (comboBox->count() > 0)
        comboBox->setCurrentIndex(0);
}

void TForm_Main::cbb_Region1Change(QObject* /*Sender*/) {
    QStringList scratch;
    cbb_Region2->clear();
    cbb_Region2->setEditText(QString());
    const pugi::xml_node regions = requireChildElement(comboboxsNode(), "CBB_REGION");
    // Comments, processing instructions and text count as children without attributes, so they
    // match an empty province.
    for (const pugi::xml_node child : regions.children()) {
        if (attributeText(child, "parentText") != cbb_Region1->currentText())
            continue;
        mySplitString(attributeText(child, "items"), u"|"_s, scratch);
        cbb_Region2->clear();
        cbb_Region2->setEditText(QString());
        cbb_Region2->addItems(scratch);
        if (cbb_Region2->count() > 0)
            cbb_Region2->setCurrentIndex(0);
        break;
    }
}
