#pragma once

#include "maker/deployment/PickListContent.h"

#include <QStringList>

// The lists when the maker edited them while another program changed config.xml: both started
// from `base`, the maker's edits are `mine`, the file holds `theirs` now. Each list (one of the
// four, the provinces' names, a province's cities) is taken from the side that changed it, so
// that neither side's changes are lost. A list both changed, each in another way, is a conflict:
// `winner` says whose it takes. A province one side removed while the other changed its cities
// makes the provinces' names such a list.
enum class PickListWinner { Mine, Theirs };

struct PickListMerge {
    PickListContent content;
    QStringList conflicts; // the lists changed on both sides, as the maker calls them
};

PickListMerge mergePickLists(const PickListContent& base, const PickListContent& mine,
                             const PickListContent& theirs, PickListWinner winner);
