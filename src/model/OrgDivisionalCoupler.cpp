/*
 * Reads and writes the divisional coupler's bidirectional flag and manual list ahead of the
 * drawstop keys; SetState passes only real changes to the drawstop.
 */
#include "model/OrgDivisionalCoupler.h"

#include "foundation/DispKeyTable.h"
#include "model/OrgModel.h"
#include "foundation/OrgIniValues.h"

OrgDivisionalCoupler::~OrgDivisionalCoupler() = default;

bool OrgDivisionalCoupler::SetState(bool on)
{
    // A request for the current state answers `on`, which equals the previous state, and leaves
    // the drawstop untouched.
    if (on == IsOnBit())
        return on;
    return OrgDrawstop::SetState(on);
}

void OrgDivisionalCoupler::ReadDefinition(OrgIniValues& values, const wxString& section)
{
    // Without an organ, manual numbers 1..6 are accepted.
    const int firstManual = theOrganModel != nullptr ? theOrganModel->FirstManual : 1;
    const int lastManual = theOrganModel != nullptr ? theOrganModel->LastManual : 6;
    BiDirectionalCoupling = values.ReadBoolean(section, DispKey(DK_BiDirectionalCoupling), true);
    // NumberOfManuals is required and lies in 1..MaxManuals; count 3 reads ManualN keys 1, 2 and 3
    // into manuals[0..2].
    const int count =
        values.ReadInteger(section, DispKey(DK_NumberOfManuals), 1, MaxManuals, true);
    // Cleared first, so re-reading replaces the list rather than extending it.
    manuals.clear();
    for (int i = 1; i <= count; ++i)
        manuals.push_back(static_cast<int16_t>(
            values.ReadInteger(section, DispKey(DK_ManualN, i), firstManual, lastManual, true)));
    OrgDrawstop::ReadDefinition(values, section);
}

void OrgDivisionalCoupler::WriteDefinition(OrgIniValues& writer, const wxString& section)
{
    // Written also when false: the reader requires the key.
    writer.WriteString(section, DispKey(DK_BiDirectionalCoupling),
                       BiDirectionalCoupling ? "Y" : "N", wxString());
    // The count written is the list size, so the reader finds exactly that many ManualN keys.
    writer.WriteInteger(section, DispKey(DK_NumberOfManuals), static_cast<int32_t>(manuals.size()),
                        NoIntegerDefault);
    for (size_t i = 0; i < manuals.size(); ++i)
        writer.WriteInteger(section, DispKey(DK_ManualN, static_cast<int>(i + 1)), manuals[i],
                            NoIntegerDefault);
    OrgDrawstop::WriteDefinition(writer, section);
}

void OrgDivisionalCoupler::WriteSettings(OrgIniValues& writer, bool overBase) const
{
    wxString prefix = DispKey(DK_DivisionalCoupler);
    OrgDrawstop::WriteSettings(writer, overBase, prefix);
}
