#pragma once
// How the editor's operations of the console's lists name new objects and
// shrink and reorder the lists. The lists own their objects through
// unique_ptr, so an object keeps its address (and its registration storage)
// when its list grows, shrinks or reorders; the bitmap-panel links follow the
// editor's rules (a link stays with its place in the list).
#include "editor/DispoEdRules.h"

#include <wx/string.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

class DispoEd;
class DispoItemData;
class OrgControl;

namespace dispo_lists {

// The names of the objects of `list`, for DefaultName.
template <typename List> std::vector<wxString> NamesOf(const List& list)
{
    std::vector<wxString> names;
    for (const auto& object : list)
        if (object)
            names.push_back(object->name);
    return names;
}

// Removes element `index` with the panel links shifted as for every delete.
template <typename List> void EraseKeepingPlaces(List& list, size_t index)
{
    if (index >= list.size())
        return;
    std::vector<OrgControl*> places;
    for (const auto& object : list)
        places.push_back(object.get());
    ShiftLinksForDelete(places, index);
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
}

// Exchanges elements a and b; panel links stay with the places.
template <typename List> void ExchangeKeepingPlaces(List& list, size_t a, size_t b)
{
    if (a >= list.size() || b >= list.size() || a == b)
        return;
    ExchangeLinks(list[a].get(), list[b].get());
    std::swap(list[a], list[b]);
}

// The dispatcher slots of an add (which sets the editor's re-selection pair)
// and of a delete.
inline std::function<bool(DispoEd&, const DispoItemData&)>
AddSlot(bool (*operation)(DispoEd&, const DispoItemData&))
{
    return operation;
}
inline std::function<bool(DispoEd&, const DispoItemData&)>
RemoveSlot(bool (*operation)(const DispoItemData&))
{
    return [operation](DispoEd&, const DispoItemData& item) { return operation(item); };
}

inline int16_t Count16(size_t size)
{
    return static_cast<int16_t>(size);
}

} // namespace dispo_lists
