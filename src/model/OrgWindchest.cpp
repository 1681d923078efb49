/*
 * Keeps a windchest group's lists of enclosure and tremulant indices in step with the organ, and
 * reads and writes the group's definition. OnStructureChange answers delete queries with the
 * group's name. Through RemoveEntry and ExchangeEntries, it also renumbers the lists after
 * deletions and exchanges. ReadDefinition reads the counts first, empties a list when the organ
 * has nothing for it to name, and converts 1-based entries into 0-based indices; WriteDefinition
 * converts them back.
 */
#include "model/OrgWindchest.h"

#include "foundation/DispKeyTable.h"
#include "model/OrgModel.h"
#include "foundation/OrgIniValues.h"

#include <wx/intl.h>

namespace {

// Drops `removed` from the first `count` entries and moves the higher ones
// down by one, keeping the order.
void RemoveEntry(int16_t* entries, int16_t& count, int removed)
{
    // Example: entries {0, 2, 3}, count 3, removed 2: 0 is kept, 2 is dropped and 3 becomes 2,
    // giving {0, 2} with count 2 and the freed slot set to 0.
    int kept = 0;
    for (int i = 0; i < count; ++i) {
        int entry = entries[i];
        if (entry == removed)
            continue;
        entries[kept++] = static_cast<int16_t>(entry > removed ? entry - 1 : entry);
    }
    // Unused slots are zeroed so that entries past count hold no stale index.
    for (int i = kept; i < count; ++i)
        entries[i] = 0;
    count = static_cast<int16_t>(kept);
}

void ExchangeEntries(int16_t* entries, int count, int a, int b)
{
    // Swaps a and b wherever they occur; entries that name neither are left untouched.
    for (int i = 0; i < count; ++i) {
        if (entries[i] == a)
            entries[i] = static_cast<int16_t>(b);
        else if (entries[i] == b)
            entries[i] = static_cast<int16_t>(a);
    }
}

} // namespace

OrgWindchest::~OrgWindchest() = default;

int32_t OrgWindchest::OnStructureChange(uint32_t code, const StructureRef* first,
                                        const StructureRef* second, wxString* names)
{
    // The base control handles the notice first.
    OrgControl::OnStructureChange(code, first, second, names);
    if (!first)
        return 1;
    const int a = first->index;
    switch (code) {
    case SC_TremulantDeleteQuery:
    case SC_EnclosureDeleteQuery: {
        const bool tremulants = code == SC_TremulantDeleteQuery;
        const int16_t* entries = tremulants ? Tremulants : Enclosures;
        const int count = tremulants ? NumberOfTremulants : NumberOfEnclosures;
        // The name is appended once for each matching entry, and only when the sender passed a
        // text to fill.
        for (int i = 0; i < count; ++i)
            if (entries[i] == a && names)
                *names += "\n" + GetPlainName();
        break;
    }
    case SC_TremulantDeleted:
        // Deleting a tremulant drops it and moves the higher indices down by one, so the indices
        // keep matching the organ's array.
        RemoveEntry(Tremulants, NumberOfTremulants, a);
        break;
    case SC_EnclosureDeleted:
        RemoveEntry(Enclosures, NumberOfEnclosures, a);
        break;
    case SC_TremulantMoved:
        if (second)
            ExchangeEntries(Tremulants, NumberOfTremulants, a, second->index);
        break;
    case SC_EnclosureMoved:
        if (second)
            ExchangeEntries(Enclosures, NumberOfEnclosures, a, second->index);
        break;
    default:
        break;
    }
    return 1;
}

void OrgWindchest::SpareHook(int, int, int, int) {}

void OrgWindchest::ReadDefinition(OrgIniValues& values, const wxString& section,
                                  const wxString& defaultName)
{
    name = values.ReadString(section, DispKey(DK_Name), 256, false, defaultName);
    NumberOfEnclosures = static_cast<int16_t>(
        values.ReadInteger(section, DispKey(DK_NumberOfEnclosures), 0, MaxEntries, false));
    NumberOfTremulants = static_cast<int16_t>(
        values.ReadInteger(section, DispKey(DK_NumberOfTremulants), 0, MaxEntries, false));
    const int pan = values.ReadInteger(section, DispKey(DK_Panpot), -1, 127, false);
    // A value of -1 becomes the centre, 64.
    Panpot = pan < 0 ? 64 : pan;

    // Every used entry must name an existing enclosure or tremulant; an organ
    // without any leaves no entry to name, so the list cannot be kept.
    const int organEnclosures = theOrganModel ? theOrganModel->NumberOfEnclosures : 0;
    const int organTremulants = theOrganModel ? theOrganModel->NumberOfTremulants : 0;
    // Example: NumberOfEnclosures 2 in an organ with no enclosures is reported and reset to 0.
    if (NumberOfEnclosures > 0 && organEnclosures <= 0) {
        values.ReportError(_("Out of range: ") + section + "/" + DispKey(DK_NumberOfEnclosures));
        NumberOfEnclosures = 0;
    }
    if (NumberOfTremulants > 0 && organTremulants <= 0) {
        values.ReportError(_("Out of range: ") + section + "/" + DispKey(DK_NumberOfTremulants));
        NumberOfTremulants = 0;
    }
    // Any error recorded in values, including one from the checks above, stops reading before the
    // entries.
    if (!values.errorText.empty())
        return;

    for (int i = 1; i <= NumberOfEnclosures; ++i)
        Enclosures[i - 1] = static_cast<int16_t>(
            values.ReadInteger(section, DispKey(DK_EnclosureN, i), 1, organEnclosures, true) - 1);
    for (int i = 1; i <= NumberOfTremulants; ++i)
        Tremulants[i - 1] = static_cast<int16_t>(
            values.ReadInteger(section, DispKey(DK_TremulantN, i), 1, organTremulants, true) - 1);
}

void OrgWindchest::WriteDefinition(OrgIniValues& writer, const wxString& section) const
{
    writer.WriteString(section, DispKey(DK_Name), name, wxString());
    writer.WriteInteger(section, DispKey(DK_NumberOfEnclosures), NumberOfEnclosures, 0);
    writer.WriteInteger(section, DispKey(DK_NumberOfTremulants), NumberOfTremulants, 0);
    writer.WriteInteger(section, DispKey(DK_Panpot), Panpot, 64);
    // Indices go back to counting from 1; no entry has a default.
    for (int i = 1; i <= NumberOfEnclosures; ++i)
        writer.WriteInteger(section, DispKey(DK_EnclosureN, i), Enclosures[i - 1] + 1,
                            NoIntegerDefault);
    for (int i = 1; i <= NumberOfTremulants; ++i)
        writer.WriteInteger(section, DispKey(DK_TremulantN, i), Tremulants[i - 1] + 1,
                            NoIntegerDefault);
}

void OrgWindchest::WriteSettings(OrgIniValues& writer, bool overBase,
                                 const wxString& section) const
{
    writer.WriteIntegerOverBase(overBase, section, DispKey(DK_Panpot), Panpot, 0,
                                NoIntegerDefault);
}
