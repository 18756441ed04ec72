#include "maker/deployment/PickListMerge.h"

#include <optional>

using namespace Qt::StringLiterals;

namespace {

// A province's cities on one side; nothing when the side has no such province.
std::optional<QStringList> citiesOf(const PickListContent& content, const QString& province) {
    const ProvinceCities* found = content.find(province);
    return found ? std::optional<QStringList>(found->cities) : std::nullopt;
}

// One list of the three sides: the side that changed it, or the winner when both did each in
// another way (`conflict` is then set).
template <typename List>
List merged(const List& base, const List& mine, const List& theirs, PickListWinner winner,
            bool& conflict) {
    if (mine == base)
        return theirs;
    if (theirs == base || theirs == mine)
        return mine;
    conflict = true;
    return winner == PickListWinner::Mine ? mine : theirs;
}

// One side removed a province whose cities the other changed.
bool removedWhileChanged(const PickListContent& base, const PickListContent& mine,
                         const PickListContent& theirs) {
    for (const ProvinceCities& province : base.provinces) {
        const std::optional<QStringList> before = province.cities;
        const std::optional<QStringList> ours = citiesOf(mine, province.province);
        const std::optional<QStringList> others = citiesOf(theirs, province.province);
        if ((!ours && others && others != before) || (!others && ours && ours != before))
            return true;
    }
    return false;
}

} // namespace

PickListMerge mergePickLists(const PickListContent& base, const PickListContent& mine,
                             const PickListContent& theirs, PickListWinner winner) {
    PickListMerge merge;
    for (std::size_t i = 0; i < plainPickLists.size(); ++i) {
        bool conflict = false;
        merge.content.lists[i] =
            merged(base.lists[i], mine.lists[i], theirs.lists[i], winner, conflict);
        if (conflict)
            merge.conflicts << pickListTitle(plainPickLists[i]);
    }

    bool namesConflict = removedWhileChanged(base, mine, theirs);
    QStringList names = merged(base.provinceNames(), mine.provinceNames(), theirs.provinceNames(),
                               winner, namesConflict);
    if (namesConflict) {
        merge.conflicts << pickListTitle(pickList::province);
        names = (winner == PickListWinner::Mine ? mine : theirs).provinceNames();
    }
    for (const QString& province : names) {
        bool conflict = false;
        const std::optional<QStringList> cities =
            merged(citiesOf(base, province), citiesOf(mine, province), citiesOf(theirs, province),
                   winner, conflict);
        if (conflict)
            merge.conflicts << u"%1的城市"_s.arg(province);
        merge.content.provinces.append({province, cities.value_or(QStringList())});
    }
    return merge;
}
