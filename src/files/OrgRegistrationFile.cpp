// Registration-set files (.drg): an organist's prepared registrations kept
// apart from the disposition. The file holds the crescendo steps of every
// stop, coupler, tremulant and divisional coupler and the registrations of the
// divisionals, generals and Setzer generals, behind a main section that names
// the organ it belongs to. We always write the short key form; a file in the
// long form (as hand-made from an .organ vocabulary) is read as well.
#include "model/OrgFrameLink.h"
#include "combination/OrgRegSet.h"
#include "foundation/DispKeyTable.h"
#include "files/OrgFile.h"
#include "foundation/OrgIniFile.h"
#include "foundation/OrgIniValues.h"
#include "model/OrgCoupler.h"
#include "model/OrgDivisionalCoupler.h"
#include "model/OrgStop.h"
#include "model/OrgTremulant.h"

#include <wx/filefn.h>
#include <wx/intl.h>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <vector>

namespace {

// A church name is read up to this length.
constexpr int MaxChurchName = 128;

// The divisions of the organ, clamped to the seven manual slots.
int FirstDivision(const OrgFile& organ)
{
    return std::max<int>(organ.FirstManual, 0);
}

int LastDivision(const OrgFile& organ)
{
    return std::min<int>(organ.LastManual, 6);
}

// The section of a crescendo member: the prefix of its kind and its number.
wxString CrescendoSection(const OrgDrawstop& control, int prefixRow)
{
    return DispKey(DK_PrefixN, DispKey(prefixRow), control.number);
}

// Calls the visitor for every part the file holds, in the file's order: per
// manual its stops, couplers and divisionals, then the tremulants, the
// divisional couplers, the generals and the Setzer generals. `crescendo` gets
// the control and the key-table row of its section prefix, `divisional` and
// `general` the set and its section name in the key form in force.
template <class Crescendo, class Divisional, class General>
void VisitParts(OrgFile& organ, Crescendo crescendo, Divisional divisional, General general)
{
    for (int m = FirstDivision(organ); m <= LastDivision(organ); ++m) {
        OrgManual& manual = organ.Manuals[m];
        for (const auto& stop : manual.stops)
            if (stop)
                crescendo(static_cast<OrgDrawstop&>(*stop), DK_Stop);
        for (const auto& coupler : manual.couplers)
            if (coupler)
                crescendo(static_cast<OrgDrawstop&>(*coupler), DK_Coupler);
        for (const auto& set : manual.divisionals)
            if (set)
                divisional(*set, DispKey(DK_DivisionalN, set->number));
    }
    for (const auto& tremulant : organ.Tremulants)
        if (tremulant)
            crescendo(static_cast<OrgDrawstop&>(*tremulant), DK_Tremulant);
    for (const auto& coupler : organ.DivisionalCouplers)
        if (coupler)
            crescendo(static_cast<OrgDrawstop&>(*coupler), DK_DivisionalCoupler);
    for (const auto& set : organ.Generals)
        if (set)
            general(*set, DispKey(DK_GeneralN, set->number));
    for (const auto& set : organ.SetzerGenerals)
        if (set)
            general(*set, DispKey(DK_GeneralN, set->number));
}

// The general that stands for the hand registration: the section writer
// leaves it out, so the reader must leave it alone too.
bool IsHandRegistration(OrgFile& organ, OrgFrameGeneral& set)
{
    return &set == organ.GetGeneralMain();
}

// Every mask a load may change, noted before it starts so that a failed load
// leaves the organ exactly as it was.
class MaskSnapshot {
public:
    explicit MaskSnapshot(OrgFile& organ)
    {
        VisitParts(
            organ,
            [this](OrgDrawstop& control, int) {
                crescendo_.push_back({&control, control.crescendoMask});
            },
            [this](OrgRegSet& set, const wxString&) { Note(set); },
            [this](OrgRegSet& set, const wxString&) { Note(set); });
    }

    void Restore() const
    {
        for (const CrescendoEntry& entry : crescendo_)
            entry.control->crescendoMask = entry.mask;
        for (const SetEntry& entry : sets_) {
            OrgRegSet& set = *entry.set;
            set.stopMasks = entry.stopMasks;
            set.couplerMasks = entry.couplerMasks;
            set.tremulantMask = entry.tremulantMask;
            set.divCouplerMask = entry.divCouplerMask;
            set.bassCoupler = entry.bassCoupler;
            set.discantCoupler = entry.discantCoupler;
        }
    }

private:
    struct CrescendoEntry {
        OrgDrawstop* control;
        uint32_t mask;
    };
    struct SetEntry {
        OrgRegSet* set;
        std::vector<uint64_t> stopMasks;
        std::vector<uint64_t> couplerMasks;
        uint32_t tremulantMask;
        uint32_t divCouplerMask;
        bool bassCoupler;
        bool discantCoupler;
    };

    void Note(OrgRegSet& set)
    {
        sets_.push_back({&set, set.stopMasks, set.couplerMasks, set.tremulantMask,
                         set.divCouplerMask, set.bassCoupler, set.discantCoupler});
    }

    std::vector<CrescendoEntry> crescendo_;
    std::vector<SetEntry> sets_;
};

// The file holds a divisional whole, but the writer leaves out a zero mask
// (and an empty divisional's section) while the section reader only changes
// what a section names. So the masks the reader covers are emptied first, or
// a mask emptied before the save would keep whatever it was given afterwards.
void EmptyDivisional(OrgFile& organ, OrgRegSet& set)
{
    if (!set.stopMasks.empty())
        set.stopMasks[0] = 0;
    if ((organ.DivisionalsStoreIntermanualCouplers || organ.DivisionalsStoreIntramanualCouplers) &&
        !set.couplerMasks.empty())
        set.couplerMasks[0] = 0;
    if (organ.DivisionalsStoreTremulants)
        set.tremulantMask = 0;
}

} // namespace

wxString OrgFile::SaveRegistrationSet(const wxString& path)
{
    OrgIniFile file;
    OrgIniValues values;
    values.file = &file;
    DispKeyModeGuard keyForm(1);

    const wxString main = DispKey(DK_Organ);
    values.WriteString(main, DispKey(DK_ChurchName), ChurchName, wxString());
    values.WriteInteger(main, DispKey(DK_FirstManual), FirstManual, NoIntegerDefault);
    values.WriteInteger(main, DispKey(DK_LastManual), LastManual, NoIntegerDefault);
    values.WriteInteger(main, DispKey(DK_NumberOfTremulants), NumberOfTremulants, NoIntegerDefault);
    values.WriteInteger(main, DispKey(DK_NumberOfGenerals), NumberOfGenerals, NoIntegerDefault);

    VisitParts(
        *this,
        [&](OrgDrawstop& control, int prefixRow) {
            wxString prefix = DispKey(prefixRow); // the writer appends the number
            control.WriteCrescendoBits(values, false, prefix);
        },
        [&](OrgRegSet& set, const wxString& section) {
            set.WriteDivisionalMasks(values, false, section);
        },
        [&](OrgRegSet& set, const wxString& section) {
            set.WriteGeneralMasks(values, false, section);
        });

    // The reason names the file.
    wxString why;
    if (!file.Save(path, &why))
        return _("Error writing file: ") + why;
    return wxString();
}

wxString OrgFile::LoadRegistrationSet(const wxString& path)
{
    if (!wxFileExists(path))
        return _("File not found: ") + path;
    OrgIniFile file;
    if (!file.Load(path))
        return _("Error reading file: ") + path;

    // A file we wrote starts with the short main section; any other is read
    // in the long form. The guard puts the caller's form back on every way out.
    DispKeyModeGuard keyForm(1);
    if (!file.HasSection(DispKey(DK_Organ)))
        DispKeyMode = 0;

    OrgIniValues values;
    values.file = &file;
    const wxString main = DispKey(DK_Organ);
    // A save leaves out an empty church name, so a missing one reads as empty.
    const wxString church = values.ReadString(main, DispKey(DK_ChurchName), MaxChurchName, false);
    const int first = values.ReadInteger(main, DispKey(DK_FirstManual), 0, 1, true);
    const int last = values.ReadInteger(main, DispKey(DK_LastManual), 1, 6, true);
    const int tremulants = values.ReadInteger(main, DispKey(DK_NumberOfTremulants), 0, 10, true);
    const int generals = values.ReadInteger(main, DispKey(DK_NumberOfGenerals), 0, 99, true);
    if (!values.errorText.empty())
        return _("File read error");
    if (church != ChurchName || first != FirstManual || last != LastManual ||
        tremulants != NumberOfTremulants || generals != NumberOfGenerals)
        return _("Is it possible, that it belongs to a different disposition?");

    // All or nothing: a stopped or failed read puts every mask back.
    const MaskSnapshot before(*this);
    try {
        VisitParts(
            *this,
            [&](OrgDrawstop& control, int prefixRow) {
                control.ReadCrescendoBits(values, CrescendoSection(control, prefixRow));
            },
            [&](OrgRegSet& set, const wxString& section) {
                EmptyDivisional(*this, set);
                set.ReadDivisional(values, section);
            },
            [&](OrgFrameGeneral& set, const wxString& section) {
                if (!IsHandRegistration(*this, set))
                    set.ReadGeneral(values, section);
            });
    } catch (const std::exception&) {
        before.Restore();
        return _("File read error");
    }
    if (!values.errorText.empty()) {
        before.Restore();
        return values.errorText;
    }

    if (OrgFrameLink* frame = GetOrgFrameLink())
        frame->SetModified(true, false);
    return wxString();
}
