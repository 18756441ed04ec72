#include "desk/ListsPanel.h"

#include "desk/PickListEditor.h"
#include "settings/OutsideText.h"

#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListView>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Tab texts with their mnemonics, in plainPickLists' order.
const QString tabTexts[] = {u"申请型号(&M)"_s, u"企业性质(&Q)"_s, u"用途(&Y)"_s, u"职位(&J)"_s};

// A string_view need not end in a null, so its length is passed along.
QString objectNameOf(std::string_view elementName) {
    return QString::fromLatin1(elementName.data(), qsizetype(elementName.size()));
}

QGroupBox* group(const QString& title, QWidget* content, QWidget* parent) {
    auto* box = new QGroupBox(title, parent);
    auto* layout = new QVBoxLayout(box);
    layout->addWidget(content);
    return box;
}

} // namespace

ListsPanel::ListsPanel(MessageBoxes& messageBoxes, QWidget* parent)
    : QWidget(parent), m_tabs(new QTabWidget(this)),
      m_provinces(new PickListEditor(pickListTitle(pickList::province), messageBoxes, this)),
      m_cities(new PickListEditor(u"城市"_s, messageBoxes, this)) {
    m_tabs->setObjectName(u"listTabs"_s);
    m_tabs->setAccessibleName(u"下拉列表"_s);
    // One index ties together plainPickLists, tabTexts and m_lists, and the same index is used in
    // PickListContent::lists. A new plain list therefore needs a tab text at the same place.
    for (std::size_t i = 0; i < plainPickLists.size(); ++i) {
        auto* editor = new PickListEditor(pickListTitle(plainPickLists[i]), messageBoxes, m_tabs);
        editor->setObjectName(objectNameOf(plainPickLists[i]));
        m_tabs->addTab(editor, tabTexts[i]);
        m_lists[i] = editor;
        connect(&editor->model(), &PickListModel::edited, this, &ListsPanel::edited);
    }
    // A tab's mnemonic goes into its list, also when the tab is already shown (the tab bar
    // alone would only switch tabs).
    m_tabs->tabBar()->installEventFilter(this);
    m_provinces->setObjectName(objectNameOf(pickList::province));
    m_cities->setObjectName(u"cities"_s);

    auto* listsGroup = group(u"下拉列表"_s, m_tabs, this);
    m_regionGroup = group(u"省份(&V)"_s, m_provinces, this);
    m_citiesGroup = group(u"城市"_s, m_cities, this);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The tabs of the four lists need the most room: all four stay in sight.
    layout->addWidget(listsGroup, 5);
    layout->addWidget(m_regionGroup, 4);
    layout->addWidget(m_citiesGroup, 4);

    connect(m_provinces, &PickListEditor::currentRowChanged, this, &ListsPanel::showCitiesOf);
    connect(&m_provinces->model(), &PickListModel::edited, this, [this] {
        // A province moved, removed or renamed: the cities shown stay those of the current one,
        // and are filled anew only when they are not (so that editing them keeps their place).
        const int row = m_provinces->currentRow();
        // Moving the shown province from row 3 to row 2 makes the row differ from m_cityRow.
        // Removing it can leave the same row number with another province in it, which the
        // comparison of the cities catches.
        if (row != m_cityRow || m_cities->model().entries() != m_provinces->model().children(row))
            showCitiesOf(row);
        else
            showTitleOf(row);
        Q_EMIT edited();
    });
    // City edits do not emit the panel's edited() themselves: it depends on the province model
    // reporting the new children as an edit, which runs the handler above. That handler then finds
    // equal cities and leaves the city editor alone.
    connect(&m_cities->model(), &PickListModel::edited, this,
            [this] { m_provinces->model().setChildren(m_cityRow, m_cities->model().entries()); });
    // Starts with no province: the city editor is empty and disabled until one is chosen.
    showCitiesOf(-1);
}

bool ListsPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_tabs->tabBar() && event->type() == QEvent::Shortcut) {
        // Queued, so that the tab bar has handled the shortcut first and currentWidget() is the
        // list switched to, not the one left. The event itself is passed on below.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (auto* editor = qobject_cast<PickListEditor*>(m_tabs->currentWidget()))
                    editor->entryEdit()->setFocus(Qt::ShortcutFocusReason);
            },
            Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
}

void ListsPanel::setContent(const PickListContent& content) {
    for (std::size_t i = 0; i < m_lists.size(); ++i)
        m_lists[i]->model().setEntries(content.lists[i]);
    QList<QStringList> cities;
    // Runs parallel to provinceNames(): the cities at position i belong to the name at position i.
    for (const ProvinceCities& province : content.provinces)
        cities << province.cities;
    m_provinces->model().setEntries(content.provinceNames(), cities);
    if (!content.provinces.isEmpty())
        m_provinces->view()->setCurrentIndex(m_provinces->model().index(0));
    // Called directly because the current row may have the same number as before, for example 0
    // both times, and then no row change need be signalled although the cities are different.
    showCitiesOf(m_provinces->currentRow());
}

PickListContent ListsPanel::content() const {
    PickListContent content;
    for (std::size_t i = 0; i < m_lists.size(); ++i)
        content.lists[i] = m_lists[i]->model().entries();
    const QStringList names = m_provinces->model().entries();
    for (int row = 0; row < names.size(); ++row)
        content.provinces.append({names.at(row), m_provinces->model().children(row)});
    return content;
}

// Sets m_cityRow before filling the editor, so that an edit reported while filling would go to the
// province now shown and not to the last one. A row outside the model empties and disables the
// editor, as cities need a province to be stored under.
void ListsPanel::showCitiesOf(int provinceRow) {
    m_cityRow = provinceRow;
    const bool shown = provinceRow >= 0 && provinceRow < m_provinces->model().rowCount();
    m_cities->model().setEntries(shown ? m_provinces->model().children(provinceRow)
                                       : QStringList());
    m_cities->setEnabled(shown);
    showTitleOf(provinceRow);
}

void ListsPanel::showTitleOf(int provinceRow) {
    // A province of config.xml names the group: short enough that it never widens the page, and
    // its '&' no mnemonic.
    const QString province = shownLine(
        provinceRow >= 0 ? m_provinces->model().entries().value(provinceRow) : QString(), 16);
    m_citiesGroup->setTitle(province.isEmpty()
                                ? u"城市(&Z)"_s
                                : u"%1的城市(&Z)"_s.arg(QString(province).replace(u'&', u"&&"_s)));
    m_cities->setTitle(province.isEmpty() ? u"城市"_s : u"%1的城市"_s.arg(province));
}
