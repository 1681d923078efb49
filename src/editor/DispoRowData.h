#pragma once
// What one row of the editor's Parameters/Values list stands for: the model
// member it shows (its field), how the value is written in the "Values" column
// (the display format, a RowFormat) and how "&Modify" changes it (the edit
// kind, an EditKind). The list owns one record per row; clearing the rows frees them.
//
// The field keeps the member's own type, so a 16-bit member is never read or
// written as a 32-bit one: every reader and writer goes through the variant.
#include "editor/DispoEditKinds.h"
#include "foundation/OrgColour.h"
#include "model/OrgRelaxed.h"

#include <wx/string.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <variant>
#include <vector>

class OrgControl;
class OrgFont;

// A screen size member and the axis its presets belong to.
struct DispoScreenSize {
    int16_t* value = nullptr;
    bool isHeight = false;
};
// Two or four 16-bit members shown together (positions, offsets, rotations,
// rectangles).
struct DispoInt16Pair {
    int16_t* first = nullptr;
    int16_t* second = nullptr;
};
struct DispoInt16Quad {
    int16_t* v[4] = {};
};
// A number the model keeps as the size of a list, not as a member of its own.
using DispoCount = std::function<int32_t()>;

using DispoField = std::variant<std::monostate, int16_t*, int32_t*, uint32_t*, bool*, wxString*,
                                OrgColour*, OrgRelaxed<int16_t>*, OrgRelaxed<int32_t>*, OrgControl*,
                                OrgControl**, OrgFont*, DispoScreenSize, DispoInt16Pair,
                                DispoInt16Quad, std::vector<int16_t>*, DispoCount>;

// The field's number; none for a field that is no single number.
std::optional<int64_t> ReadFieldNumber(const DispoField& field);
// Stores `value` in the field at the field's own width, clamped to its
// range; false for a field that is no single stored number.
bool WriteFieldNumber(const DispoField& field, int64_t value);

struct DispoRowData {
    int format = RowFormat::None; // None: the value column is written once and left alone
    DispoField field; // the member shown; empty for rows whose value comes from elsewhere
    int editKind = EditKind::None; // None: the row cannot be edited
    int row = 0;      // the row's index when it was made
};
