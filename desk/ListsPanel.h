#pragma once

#include "maker/deployment/PickListContent.h"

#include <QWidget>

#include <array>

class MessageBoxes;
class PickListEditor;
class QGroupBox;
class QTabWidget;

// The lists of config.xml on the desk: the four plain lists on tabs, and the provinces beside
// the cities of the province chosen.
class ListsPanel final : public QWidget {
    Q_OBJECT

public:
    explicit ListsPanel(MessageBoxes& messageBoxes, QWidget* parent = nullptr);

    void setContent(const PickListContent& content);
    PickListContent content() const;

    PickListEditor* plainList(std::size_t index) const { return m_lists.at(index); }
    PickListEditor* provinces() const { return m_provinces; }
    PickListEditor* cities() const { return m_cities; }

Q_SIGNALS:
    void edited();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showCitiesOf(int provinceRow);
    void showTitleOf(int provinceRow);

    QTabWidget* m_tabs;
    std::array<PickListEditor*, plainPickLists.size()> m_lists{};
    QGroupBox* m_regionGroup;
    PickListEditor* m_provinces;
    QGroupBox* m_citiesGroup;
    PickListEditor* m_cities;
    int m_cityRow = -1; // the province whose cities are shown
};
