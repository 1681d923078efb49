#include "editor/DispoEdTables.h"

#include "console/ExFrame.h"
#include "editor/DispoEdRows.h"
#include "platform/OrgReplaceable.h"

namespace {

DispoEdTables StandardTables()
{
    DispoEdTables tables;
    InstallRowFillers(tables);
    // A panel object changes places with its neighbour in the painting
    // order; a swap at the list's end changes nothing and still counts.
    tables.move[DispoItem::PanelControl] = [](DispoEd&, const DispoItemData& data, int target) {
        if (auto* frame = dynamic_cast<ExFrame*>(data.object);
            frame != nullptr && frame->panel != nullptr) {
            frame->panel->SwapObjects(data.index, target);
            frame->panel->Refresh();
        }
        return true;
    };
    return tables;
}

OrgReplaceable<DispoEdTables> tables_{StandardTables()};

} // namespace

DispoEdTables& EditorTables()
{
    return tables_.Get();
}
