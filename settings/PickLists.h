#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <array>
#include <pugixml.hpp>
#include <string_view>

// The pick lists of config.xml, read the same way by the window and by the deployment check.
// They are elements under SAMPLE/COMBOBOXS; each holds its entries in the items attribute,
// joined by "|" without escaping. The province list's children hold the cities, one child for
// each province named in its parentText.
namespace pickList {

inline constexpr std::string_view model = "CBB_MODEL";
inline constexpr std::string_view person = "CBB_PERSON";
inline constexpr std::string_view purpose = "CBB_PURPOSE";
inline constexpr std::string_view duty = "CBB_DUTY";
inline constexpr std::string_view province = "CBB_REGION";

// In the order the window fills them.
inline constexpr std::array<std::string_view, 5> all{model, person, purpose, duty, province};

} // namespace pickList

// COMBOBOXS under SAMPLE in `document`; null when either is missing.
pugi::xml_node findPickLists(pugi::xml_node document);

// As findPickLists, but raises an error that names the missing element.
pugi::xml_node requirePickLists(pugi::xml_node document);

// The entries of the element's items, in order. Empty pieces are entries too, so a missing or
// empty items gives one empty entry (see mySplitString); a null element reads as one without.
QStringList pickListEntries(pugi::xml_node element);

// The cities of each province, from the children of the province list. The first child whose
// parentText names a province counts; later ones are ignored. A child without parentText, and a
// comment, processing instruction or text (they have no attributes), stands for the empty name.
QHash<QString, QStringList> citiesByProvince(pugi::xml_node provinceList);
