/*
 * Carries the pick lists between the XML of config.xml and PickListContent, and cleans, checks and
 * names them. Plain lists sit in the `items` attribute of one element each; the province list has
 * in addition child elements that hold a province's cities and name it in `parentText`. Reading
 * joins the two into provinces with their cities. Writing takes the content before and after an
 * edit and touches only the attributes and children that differ, so the rest of the document stays
 * as it was. The plain lists are matched with plainPickLists by index throughout.
 */
#include "maker/deployment/PickListContent.h"

#include "maker/deployment/PickListEntries.h"
#include "settings/SettingsDocument.h"

#include <QHash>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The element of a list, made when it is missing.
pugi::xml_node listElement(pugi::xml_node comboboxs, std::string_view name) {
    if (pugi::xml_node element = findChildElement(comboboxs, name))
        return element;
    return comboboxs.append_child(std::string(name).c_str());
}

// "a" and "b" are stored as "a|b", so an entry that itself contained '|' could not be told from
// two. The node is a handle, and the change goes into the document although it is passed by value.
void setItems(pugi::xml_node element, const QStringList& entries) {
    pugi::xml_attribute items = element.attribute("items");
    if (!items)
        items = element.append_attribute("items");
    items.set_value(entries.join(u'|').toUtf8().constData());
}

// The element's own name plays no part, only its parentText. Comments and text between the
// elements are passed over.
bool isCityElement(pugi::xml_node child, const QString& province) {
    return child.type() == pugi::node_element && attributeText(child, "parentText") == province;
}

// The child the program reads the province's cities from: the first that names it.
pugi::xml_node cityElement(pugi::xml_node provinceList, const QString& province) {
    for (const pugi::xml_node child : provinceList.children()) {
        if (isCityElement(child, province))
            return child;
    }
    return {};
}

// Takes out all children naming the province, not just the first; a duplicate left behind would
// become the first, and its cities would come back.
void removeCityElements(pugi::xml_node provinceList, const QString& province) {
    for (pugi::xml_node child = provinceList.first_child(); child;) {
        // Fetched before the removal, because a removed node can no longer lead to its neighbour.
        const pugi::xml_node next = child.next_sibling();
        if (isCityElement(child, province))
            provinceList.remove_child(child);
        child = next;
    }
}

// The name new children get: that of the file's own children (PROVINCE in the shipped file).
std::string cityElementName(pugi::xml_node provinceList) {
    const pugi::xml_node first = provinceList.find_child(
        [](const pugi::xml_node child) { return child.type() == pugi::node_element; });
    return first ? first.name() : "PROVINCE";
}

// A new child placed after `previous`, or before the first child when there is no previous one.
pugi::xml_node newCityElement(pugi::xml_node provinceList, pugi::xml_node previous,
                              const std::string& name, const QString& province) {
    // Looks for an element, so that a comment standing at the top of the list stays above the new
    // child.
    const pugi::xml_node first = provinceList.find_child(
        [](const pugi::xml_node child) { return child.type() == pugi::node_element; });
    pugi::xml_node element = previous ? provinceList.insert_child_after(name.c_str(), previous)
                             : first  ? provinceList.insert_child_before(name.c_str(), first)
                                      : provinceList.append_child(name.c_str());
    // Without this attribute cityElement() would not find the new child again.
    element.append_attribute("parentText").set_value(province.toUtf8().constData());
    return element;
}

} // namespace

// The title shown for a list; a name without one of its own is returned as it is.
QString pickListTitle(std::string_view name) {
    if (name == pickList::model)
        return u"申请型号"_s;
    if (name == pickList::person)
        return u"企业性质"_s;
    if (name == pickList::purpose)
        return u"用途"_s;
    if (name == pickList::duty)
        return u"职位"_s;
    if (name == pickList::province)
        return u"省份"_s;
    return QString::fromUtf8(name.data(), qsizetype(name.size()));
}

QStringList PickListContent::provinceNames() const {
    QStringList names;
    for (const ProvinceCities& province : provinces)
        names << province.province;
    return names;
}

// The pointer leads into `provinces` and holds only until that list is changed. Null when the
// province is missing; among equal names the first is found.
const ProvinceCities* PickListContent::find(const QString& province) const {
    const auto found = std::ranges::find(provinces, province, &ProvinceCities::province);
    return found == provinces.end() ? nullptr : &*found;
}

PickListContent readPickListContent(pugi::xml_node document) {
    const pugi::xml_node comboboxs = requirePickLists(document);
    PickListContent content;
    for (std::size_t i = 0; i < plainPickLists.size(); ++i)
        content.lists[i] = pickListEntries(findChildElement(comboboxs, plainPickLists[i]));
    const pugi::xml_node provinceList = findChildElement(comboboxs, pickList::province);
    // Looked up by name, so a province without a child element gets an empty city list and stays
    // in the content.
    const QHash<QString, QStringList> cities = citiesByProvince(provinceList);
    for (const QString& province : pickListEntries(provinceList))
        content.provinces.append({province, cities.value(province)});
    // A list without entries is no list, not the one empty entry the window would show.
    for (QStringList& list : content.lists) {
        if (list == QStringList{QString()})
            list.clear();
    }
    // The same rule for the provinces: exactly one with an empty name means that there are none.
    if (content.provinceNames() == QStringList{QString()})
        content.provinces.clear();
    return content;
}

PickListContent cleanedPickListContent(const PickListContent& content) {
    PickListContent cleaned;
    for (std::size_t i = 0; i < content.lists.size(); ++i)
        cleaned.lists[i] = cleanedEntries(content.lists[i]);
    // The cities the program shows for a province: those of its first spelling.
    QHash<QString, const QStringList*> firstCities;
    // Several spellings may normalise to one name. The first one's cities are kept and those of
    // the later ones dropped. The hash holds pointers into `content`, which stays unchanged
    // meanwhile.
    for (const ProvinceCities& province : content.provinces) {
        if (const QString name = normalizedEntry(province.province); !firstCities.contains(name))
            firstCities.insert(name, &province.cities);
    }
    // Relies on the cleaned names being normalised names from this same list: one that is not in
    // the hash would give a null pointer here.
    for (const QString& province : cleanedEntries(content.provinceNames()))
        cleaned.provinces.append({province, cleanedEntries(*firstCities.value(province))});
    return cleaned;
}

QStringList pickListContentProblems(const PickListContent& content) {
    QStringList problems;
    const auto check = [&](const QString& title, const QStringList& entries) {
        if (entries.isEmpty()) {
            problems << u"“%1”列表至少要有一项。"_s.arg(title);
            return;
        }
        // An empty string in the result stands for an entry without a problem and is skipped.
        for (const QString& problem : entryProblems(entries)) {
            if (!problem.isEmpty())
                problems << u"“%1”列表：%2"_s.arg(title, problem);
        }
    };
    for (std::size_t i = 0; i < plainPickLists.size(); ++i)
        check(pickListTitle(plainPickLists[i]), content.lists[i]);
    check(pickListTitle(pickList::province), content.provinceNames());
    for (const ProvinceCities& province : content.provinces) {
        // A province may have no cities at all, whereas the plain lists and the province list
        // itself need at least one entry.
        if (!province.cities.isEmpty())
            check(u"%1的城市"_s.arg(province.province), province.cities);
    }
    return problems;
}

// `before` has to be what the document holds now: a difference it does not show is not written.
void writePickListContent(pugi::xml_node document, const PickListContent& before,
                          const PickListContent& after) {
    const pugi::xml_node comboboxs = requirePickLists(document);
    for (std::size_t i = 0; i < plainPickLists.size(); ++i) {
        if (before.lists[i] != after.lists[i])
            setItems(listElement(comboboxs, plainPickLists[i]), after.lists[i]);
    }
    const pugi::xml_node provinceList = listElement(comboboxs, pickList::province);
    // The comparison includes the order. Moving a province rewrites `items`, while its existing
    // child stays where it is.
    if (before.provinceNames() != after.provinceNames())
        setItems(provinceList, after.provinceNames());

    // If the removals took the last child, its name would be lost and new children would fall back
    // to PROVINCE.
    const std::string childName = cityElementName(provinceList); // before any child goes
    for (const ProvinceCities& gone : before.provinces) {
        if (!after.find(gone.province))
            removeCityElements(provinceList, gone.province);
    }
    // The child of the nearest earlier province that has one. With A and C in the file and B new
    // between them, `previous` is A's child when B's turn comes, so B's child is placed right
    // after it.
    pugi::xml_node previous;
    for (const ProvinceCities& province : after.provinces) {
        pugi::xml_node element = cityElement(provinceList, province.province);
        const ProvinceCities* old = before.find(province.province);
        // A province new to the content, or one with other cities. With equal cities the child is
        // left alone and only serves as the next `previous`.
        if (!old || old->cities != province.cities) {
            if (province.cities.isEmpty()) {
                removeCityElements(provinceList, province.province);
                // Cleared because the node is gone from the document; otherwise it would become
                // `previous`, and the next insertion would refer to a removed node.
                element = {};
            } else {
                // A child that already names the province is used again, so its place in the list
                // is kept.
                if (!element)
                    element = newCityElement(provinceList, previous, childName, province.province);
                setItems(element, province.cities);
            }
        }
        if (element)
            previous = element;
    }
}
