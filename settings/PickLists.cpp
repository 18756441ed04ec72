/*
 * Finds the pick lists in the parsed config tree and turns their items into entries and a
 * province-to-cities table.
 */
#include "settings/PickLists.h"

#include "settings/SettingsDocument.h"
#include "settings/SplitString.h"

using namespace Qt::StringLiterals;

pugi::xml_node findPickLists(pugi::xml_node document) {
    // Without SAMPLE the inner call gives a null node, which has no children, so the result is
    // null too.
    return findChildElement(findChildElement(document, "SAMPLE"), "COMBOBOXS");
}

pugi::xml_node requirePickLists(pugi::xml_node document) {
    return requireChildElement(requireChildElement(document, "SAMPLE"), "COMBOBOXS");
}

QStringList pickListEntries(pugi::xml_node element) {
    QStringList entries;
    mySplitString(attributeText(element, "items"), u"|"_s, entries);
    return entries;
}

QHash<QString, QStringList> citiesByProvince(pugi::xml_node provinceList) {
    QHash<QString, QStringList> cities;
    for (const pugi::xml_node child : provinceList.children()) {
        const QString province = attributeText(child, "parentText");
        // QHash::insert would replace the earlier child's cities.
        if (!cities.contains(province))
            cities.insert(province, pickListEntries(child));
    }
    return cities;
}
