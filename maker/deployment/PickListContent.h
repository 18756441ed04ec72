#pragma once

#include "settings/PickLists.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <pugixml.hpp>
#include <string_view>

// The lists of config.xml that the maker edits, apart from the document.

// The four lists without children, in the order the window fills them.
inline constexpr std::array<std::string_view, 4> plainPickLists{pickList::model, pickList::person,
                                                                pickList::purpose, pickList::duty};

// What the maker calls the list held in the element `name`, e.g. "申请型号" for CBB_MODEL.
QString pickListTitle(std::string_view name);

struct ProvinceCities {
    QString province;
    QStringList cities;

    bool operator==(const ProvinceCities&) const = default;
};

struct PickListContent {
    std::array<QStringList, plainPickLists.size()> lists; // in plainPickLists' order
    QList<ProvinceCities> provinces;                      // with the cities of each

    bool operator==(const PickListContent&) const = default;
    QStringList provinceNames() const;
    // Null when the content has no such province.
    const ProvinceCities* find(const QString& province) const;
};

// The lists as the program reads them (pickListEntries, citiesByProvince): every entry as it
// stands, empty ones too, except that a list without entries (missing, or an empty items) reads
// as empty rather than as one empty entry. Raises std::runtime_error naming SAMPLE
// or COMBOBOXS when the document lacks it.
PickListContent readPickListContent(pugi::xml_node document);

// The same lists with every entry cleaned (cleanedEntries).
PickListContent cleanedPickListContent(const PickListContent& content);

// What keeps the content from being saved, one Chinese sentence each: an empty list, or an entry
// that breaks a rule of PickListEntries.h. Empty when nothing does.
QStringList pickListContentProblems(const PickListContent& content);

// Puts into the document what differs between `before` (as read) and `after`, and nothing else:
// a list that did not change keeps its element as it was, a province that did not change keeps
// its child. A new province's cities go into a new child after the previous province's; a
// province without cities has no child; the children of a removed province go. Missing list
// elements are made. Raises std::runtime_error naming SAMPLE or COMBOBOXS when the document
// lacks it.
void writePickListContent(pugi::xml_node document, const PickListContent& before,
                          const PickListContent& after);
