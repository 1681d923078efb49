/*
 * Moves bitmap-panel data between OrgIniValues groups and the panel objects, with key names built
 * by DispKey. ReadExGeometry and WriteExGeometry carry the layout: objects numbered from 1 with
 * per-picture positions, click rectangles, caption offsets and 3D turns; keyboard slots 0..6 with
 * an off and an on picture per key; and the background file. ReadExObjectSettings and
 * WriteExObjectSettings carry what a disposition adds to that layout. They index into the objects
 * and keyboards the geometry created, so geometry is read first. Reading hands every number a
 * range and turns sentinel values into defaults.
 */
#include "console/ExPanelFiles.h"

#include "foundation/DispKeyTable.h"
#include "foundation/OrgIniValues.h"

#include <wx/filename.h>

namespace {

// Keys with one number: an object (counted from 1) or a keyboard slot (counted from 0).
wxString Key(int row, int i)
{
    return DispKey(row, i);
}

// Keys with two numbers ("Obj%dX%d"): object or keyboard, then picture or key.
wxString Key(int row, int a, int b)
{
    return DispKey(row, a, b);
}

// Every range passed here fits in int16_t (the widest is -9999..9999), which the narrowing cast
// relies on.
int16_t ReadShort(OrgIniValues& values, const wxString& group, const wxString& key, int minimum,
                  int maximum)
{
    return static_cast<int16_t>(values.ReadInteger(group, key, minimum, maximum, false));
}

// Caption-offset and rotation sentinels read back as 0. A depth below MinPerspective reads as
// DefaultPerspective, and an object declaring 0 pictures gets DefaultPictureCount.
constexpr int NoCaptionOffset = -9999;
constexpr int NoRotation = -3601;
constexpr int MinPerspective = 10;
constexpr int DefaultPerspective = 100;
constexpr int DefaultPictureCount = 2;

} // namespace

void ReadExGeometry(OrgIniValues& values, const wxString& group, std::vector<tExControl>& objects,
                    ExKeyboards& keyboards, wxString& backgroundFile)
{
    // Cleared so a group with fewer objects or no background keeps nothing from the previous
    // panel.
    objects.clear();
    backgroundFile.clear();

    const int n = values.ReadInteger(group, DispKey(DK_NObj), 0, 999, false);
    objects.reserve(static_cast<size_t>(n));
    for (int i = 1; i <= n; ++i) {
        tExControl object;
        object.name = values.ReadString(group, Key(DK_NameN, i), ExMaxPath, false);
        int count = values.ReadInteger(group, Key(DK_NBmpN, i), 0, 32, false);
        // Example: a count of 0 yields two slots, read with j = 1 and 2.
        if (count == 0)
            count = DefaultPictureCount;
        // SetCount sizes every per-picture list (files, positions, click rectangles, caption
        // offsets, rotations) before the loop indexes them by j - 1.
        object.SetCount(count);
        for (int j = 1; j <= count; ++j) {
            const size_t b = static_cast<size_t>(j - 1);
            object.fileNames[b] =
                values.ReadString(group, Key(DK_ObjNFileN, i, j), ExMaxPath, false);
            object.positions[b].x = ReadShort(values, group, Key(DK_ObjNXN, i, j), 0, 9999);
            object.positions[b].y = ReadShort(values, group, Key(DK_ObjNYN, i, j), 0, 9999);
            ExClickRect& click = object.clickRects[b];
            click.x = ReadShort(values, group, Key(DK_ClkNXN, i, j), 0, 9999);
            click.y = ReadShort(values, group, Key(DK_ClkNYN, i, j), 0, 9999);
            click.w = ReadShort(values, group, Key(DK_ClkNWN, i, j), 0, 9999);
            click.h = ReadShort(values, group, Key(DK_ClkNHN, i, j), 0, 9999);
            ExPoint16& offset = object.captionOffsets[b];
            // Offsets may be negative; the value -9999 is turned into 0 just below.
            offset.x = ReadShort(values, group, Key(DK_CaptNXN, i, j), -9999, 9999);
            offset.y = ReadShort(values, group, Key(DK_CaptNYN, i, j), -9999, 9999);
            if (offset.x == NoCaptionOffset)
                offset.x = 0;
            if (offset.y == NoCaptionOffset)
                offset.y = 0;
            ExRotation& turn = object.rotations[b];
            // Each of the three axes is read with the range -3601..3600, and the sentinel -3601
            // becomes 0.
            for (auto [row, axis] : {std::pair<int, int16_t*>{DK_3DNXN, &turn.x},
                                     {DK_3DNYN, &turn.y},
                                     {DK_3DNZN, &turn.z}}) {
                *axis = ReadShort(values, group, Key(row, i, j), -3601, 3600);
                if (*axis == NoRotation)
                    *axis = 0;
            }
            // Example: a depth of 0 or 5 becomes 100; 10 and above are kept.
            turn.p = ReadShort(values, group, Key(DK_3DNPN, i, j), 0, 1000);
            if (turn.p < MinPerspective)
                turn.p = DefaultPerspective;
        }
        objects.push_back(std::move(object));
    }

    for (int m = 0; m < ExKeyboardSlots; ++m) {
        tExManual& keyboard = keyboards[static_cast<size_t>(m)];
        keyboard.manualIndex = m;
        // Cleared before SetCount so every key is newly made. SetCount then gives each key exactly
        // two picture slots (off at 0, on at 1), which the reads below index.
        keyboard.keys.clear();
        keyboard.SetCount(values.ReadInteger(group, Key(DK_NKeyN, m), 0, 85, false));
        // The keyboard stays hidden until ReadExObjectSettings decides from the manual range.
        keyboard.shown = false;
        for (int k = 0; k < static_cast<int>(keyboard.keys.size()); ++k) {
            tExControlBmps& key = keyboard.keys[static_cast<size_t>(k)];
            key.fileNames[0] = values.ReadString(group, Key(DK_ManNFoffN, m, k), ExMaxPath, false);
            key.positions[0].x = ReadShort(values, group, Key(DK_ManNXoffN, m, k), 0, 9999);
            key.positions[0].y = ReadShort(values, group, Key(DK_ManNYoffN, m, k), 0, 9999);
            key.fileNames[1] = values.ReadString(group, Key(DK_ManNFonN, m, k), ExMaxPath, false);
            key.positions[1].x = ReadShort(values, group, Key(DK_ManNXonN, m, k), 0, 9999);
            key.positions[1].y = ReadShort(values, group, Key(DK_ManNYonN, m, k), 0, 9999);
        }
    }

    backgroundFile = values.ReadString(group, DispKey(DK_BgFile), ExMaxPath, false);
}

void WriteExGeometry(OrgIniValues& writer, const wxString& group,
                     const std::vector<tExControl>& objects, const ExKeyboards& keyboards,
                     const wxString& backgroundFile)
{
    writer.WriteString(group, DispKey(DK_BgFile), backgroundFile, wxString());
    writer.WriteInteger(group, DispKey(DK_NObj), static_cast<int>(objects.size()), 0);
    for (int i = 1; i <= static_cast<int>(objects.size()); ++i) {
        const tExControl& object = objects[static_cast<size_t>(i - 1)];
        writer.WriteString(group, Key(DK_NameN, i), object.name, wxString());
        const int count = static_cast<int>(object.positions.size());
        writer.WriteInteger(group, Key(DK_NBmpN, i), count, DefaultPictureCount);
        for (int j = 1; j <= count; ++j) {
            const size_t b = static_cast<size_t>(j - 1);
            // The count written is positions.size(). The at lambda falls back to an empty value
            // for any list shorter than that, so lists of different lengths are never indexed out
            // of range.
            auto at = [b](const auto& list, auto fallback) {
                return b < list.size() ? list[b] : fallback;
            };
            writer.WriteString(group, Key(DK_ObjNFileN, i, j), at(object.fileNames, wxString()),
                               wxString());
            const ExPoint16 p = at(object.positions, ExPoint16());
            writer.WriteInteger(group, Key(DK_ObjNXN, i, j), p.x, 0);
            writer.WriteInteger(group, Key(DK_ObjNYN, i, j), p.y, 0);
            const ExClickRect c = at(object.clickRects, ExClickRect());
            writer.WriteInteger(group, Key(DK_ClkNXN, i, j), c.x, 0);
            writer.WriteInteger(group, Key(DK_ClkNYN, i, j), c.y, 0);
            writer.WriteInteger(group, Key(DK_ClkNWN, i, j), c.w, 0);
            writer.WriteInteger(group, Key(DK_ClkNHN, i, j), c.h, 0);
            const ExPoint16 o = at(object.captionOffsets, ExPoint16());
            writer.WriteInteger(group, Key(DK_CaptNXN, i, j), o.x, 0);
            writer.WriteInteger(group, Key(DK_CaptNYN, i, j), o.y, 0);
            const ExRotation r = at(object.rotations, ExRotation());
            writer.WriteInteger(group, Key(DK_3DNXN, i, j), r.x, 0);
            writer.WriteInteger(group, Key(DK_3DNYN, i, j), r.y, 0);
            writer.WriteInteger(group, Key(DK_3DNZN, i, j), r.z, 0);
            // 100 is what a missing or small depth reads as.
            writer.WriteInteger(group, Key(DK_3DNPN, i, j), r.p, DefaultPerspective);
        }
    }
    for (int m = 0; m < ExKeyboardSlots; ++m) {
        const tExManual& keyboard = keyboards[static_cast<size_t>(m)];
        // Keys are written from 0, matching the reader. Each key's off picture is slot 0 and its
        // on picture slot 1, with empty values where a key has fewer slots.
        writer.WriteInteger(group, Key(DK_NKeyN, m), static_cast<int>(keyboard.keys.size()), 0);
        for (int k = 0; k < static_cast<int>(keyboard.keys.size()); ++k) {
            const tExControlBmps& key = keyboard.keys[static_cast<size_t>(k)];
            auto file = [&key](size_t b) {
                return b < key.fileNames.size() ? key.fileNames[b] : wxString();
            };
            auto place = [&key](size_t b) {
                return b < key.positions.size() ? key.positions[b] : ExPoint16();
            };
            writer.WriteString(group, Key(DK_ManNFoffN, m, k), file(0), wxString());
            writer.WriteInteger(group, Key(DK_ManNXoffN, m, k), place(0).x, 0);
            writer.WriteInteger(group, Key(DK_ManNYoffN, m, k), place(0).y, 0);
            writer.WriteString(group, Key(DK_ManNFonN, m, k), file(1), wxString());
            writer.WriteInteger(group, Key(DK_ManNXonN, m, k), place(1).x, 0);
            writer.WriteInteger(group, Key(DK_ManNYonN, m, k), place(1).y, 0);
        }
    }
}

void ReadExObjectSettings(OrgIniValues& values, const wxString& group,
                          std::vector<tExControl>& objects, ExKeyboards& keyboards,
                          int firstManual, int lastManual)
{
    // Expects objects already sized by ReadExGeometry for the same panel; object i reads the keys
    // numbered i, and its font is read through the OrgFont base with the same number.
    for (int i = 1; i <= static_cast<int>(objects.size()); ++i) {
        tExControl& object = objects[static_cast<size_t>(i - 1)];
        object.OrgFont::ReadDefinition(values, group, i);
        // Stored as a hide flag, so the value read is inverted.
        object.shown = !values.ReadBoolean(group, Key(DK_HideN, i), false);
        object.caption = values.ReadString(group, Key(DK_CaptN, i), ExMaxPath, false);
        object.controlName = values.ReadString(group, Key(DK_CtrlN, i), ExMaxPath, false);
    }
    for (int m = 0; m < ExKeyboardSlots; ++m) {
        tExManual& keyboard = keyboards[static_cast<size_t>(m)];
        // Only slots inside the organ's manual range can be shown. With manuals 1..3, slots 0, 4,
        // 5 and 6 stay hidden whatever the group says.
        if (m >= firstManual && m <= lastManual)
            keyboard.shown = !values.ReadBoolean(group, Key(DK_MHidN, m), false);
        else
            keyboard.shown = false;
    }
}

void WriteExObjectSettings(OrgIniValues& writer, const wxString& group,
                           const std::vector<tExControl>& objects,
                           const std::vector<wxString>& references, const ExKeyboards& keyboards,
                           int firstManual, int lastManual)
{
    for (int i = 1; i <= static_cast<int>(objects.size()); ++i) {
        const size_t o = static_cast<size_t>(i - 1);
        const tExControl& object = objects[o];
        writer.WriteBoolean(group, Key(DK_HideN, i), !object.shown, false);
        writer.WriteString(group, Key(DK_CaptN, i), object.caption, wxString());
        // An object is matched to its reference by position; a missing or empty reference writes
        // no link key.
        if (o < references.size() && !references[o].empty())
            writer.WriteString(group, Key(DK_CtrlN, i), references[o], wxString());
        object.OrgFont::WriteDefinition(writer, group, i);
    }
    // The manual range is clamped to slots 0..6, so a range such as 1..10 writes slots 1 to 6
    // only.
    for (int m = std::max(firstManual, 0); m <= std::min(lastManual, ExKeyboardSlots - 1); ++m)
        writer.WriteBoolean(group, Key(DK_MHidN, m), !keyboards[static_cast<size_t>(m)].shown,
                            false);
}

bool IsSafeSkinName(const wxString& name)
{
    // Rejects, in turn: empty and dot names; any separator, drive colon or "]"; any "..", even
    // inside a name such as "a..b"; and control characters below 32.
    if (name.empty() || name == "." || name == "..")
        return false;
    // A "]" would end the skin's group name "Skin_<name>" early.
    if (name.find_first_of("/\\:]") != wxString::npos)
        return false;
    if (name.Contains(".."))
        return false;
    for (const wxUniChar c : name)
        if (c < 32)
            return false;
    return true;
}
