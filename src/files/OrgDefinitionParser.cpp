/*
 * Reads an organ definition into an OrgFile. ParseDefinition picks the key vocabulary from which
 * main section exists, reads the main section's settings, and then builds every object in a fixed
 * order. Each step reads through OrgIniValues, and a non-empty errorText ends the load after the
 * step that set it; that text is what the parse returns, and an empty text means success. Two
 * tables tie the per-layout keys to their ranges. The special-coupler helpers build the bass and
 * discant couplers and later retune them under the MIDI lock.
 */
#include "files/OrgDefinitionParser.h"

#include "model/OrgFrameLink.h"
#include "combination/OrgPiston.h"
#include "combination/OrgRegSet.h"
#include "model/ConsolePanelLink.h"
#include "foundation/DispKeyTable.h"
#include "foundation/MidiCriticalSection.h"
#include "files/OrgStatusLine.h"
#include "files/OrgFile.h"
#include "foundation/OrgConfig.h"
#include "foundation/OrgIniValues.h"
#include "foundation/OrgUtil.h"
#include "model/OrgCoupler.h"
#include "model/OrgCrescInhib.h"
#include "model/OrgDivisionalCoupler.h"
#include "model/OrgEnclosure.h"
#include "model/OrgLabel.h"
#include "model/OrgLocker.h"
#include "model/OrgTremulant.h"
#include "model/OrgWindchest.h"
#include "model/SostenutoCpl.h"

#include <wx/filename.h>
#include <wx/intl.h>

#include <algorithm>

// Entry i fills LayoutValues[i]: the key's row, its accepted range, and the required flag that
// layout 0 is read with.
const OrgLayoutValueKey LayoutValueKeys[OrgFile::LayoutValueCount] = {
    {DK_DispDrawstopCols, 2, 40, true},
    {DK_DispDrawstopRows, 1, 20, true},
    {DK_DispExtraDrawstopCols, 0, 40, false},
    {DK_DispExtraDrawstopRows, 0, 8, false},
    {DK_DispButtonCols, 1, 32, false},
    {DK_DispExtraButtonRows, 0, 8, false},
    {DK_DispDrawstopBackgroundImageNum, 1, 64, false},
    {DK_DispConsoleBackgroundImageNum, 1, 64, false},
    {DK_DispKeyHorizBackgroundImageNum, 1, 64, false},
    {DK_DispKeyVertBackgroundImageNum, 1, 64, false},
    {DK_DispDrawstopInsetBackgroundImageNum, 1, 64, false},
    {DK_DispButtonStyle, 0, 14, false},
};

// Entry i names the boolean key read into LayoutFlags[i], once for each layout.
const int LayoutFlagRows[OrgFile::LayoutFlagCount] = {
    DK_DispDrawstopColsOffset,
    DK_DispDrawstopOuterColOffsetUp,
    DK_DispPairDrawstopCols,
    DK_DispExtraPedalButtonRow,
    DK_DispExtraPedalButtonRowOffset,
    DK_DispExtraPedalButtonRowOffsetRight,
    DK_DispButtonsAboveManuals,
    DK_DispTrimAboveManuals,
    DK_DispTrimBelowManuals,
    DK_DispTrimAboveExtraRows,
    DK_DispExtraDrawstopRowsAboveExtraButtonRows,
    DK_DispManualsVCentered,
    DK_DrawSmallDS,
};

// Type 1 gives 65 combinations and type 2 gives 500; any other value, 0 included, gives 512.
int SetzerCountForType(int setzerType)
{
    switch (setzerType) {
    case 1:
        return 65;
    case 2:
        return 500;
    default:
        return 512;
    }
}

namespace {

// Sets a coupler's fields while no key passes through it: a sounding coupler
// releases what it passed under the old fields and presses it again under
// the new ones.
void RetuneCoupler(OrgCoupler& coupler, int source, int destination, int shift)
{
    // The whole release, change and re-press happen under one lock, so MIDI handling never meets
    // the coupler half changed.
    MidiLock lock;
    const bool sounding = (coupler.state & OrgDrawstop::StateSounding) != 0;
    // Releasing under the old source, destination and shift lets the coupler let go of exactly the
    // keys it passed.
    if (sounding)
        coupler.SetSounding(false);
    if (coupler.manualIndex != source)
        coupler.currentKey = -1; // a key of the old source manual; the next key sets it anew
    coupler.manualIndex = static_cast<int16_t>(source);
    coupler.destinationManual = static_cast<int16_t>(destination);
    coupler.keyShift = static_cast<int16_t>(shift);
    if (sounding)
        coupler.SetSounding(true);
}

// These numbers mark the built-in couplers made when the main section names no coupler section;
// couplers from the file use 1 to 90.
constexpr int GeneratedBassNumber = 898;
constexpr int GeneratedDiscantNumber = 899;

} // namespace

// Only the source of each coupler always changes. A null coupler is skipped.
void ApplySpecialCouplers(OrgFile& organ, int bassSource, int discantSource, int discantDest,
                          int discantShift)
{
    if (OrgCoupler* bass = organ.BassCoupler.get()) {
        // A built-in bass recomputes its shift from FirstManual and keeps its destination; a bass
        // from the file keeps its own shift.
        const bool generated = bass->number == GeneratedBassNumber;
        RetuneCoupler(*bass, bassSource, bass->destinationManual,
                      generated ? BassCouplerKeyShift(organ) : int(bass->keyShift));
    }
    if (OrgCoupler* discant = organ.DiscantCoupler.get()) {
        // Only the built-in discant takes the given destination and shift; one from the file
        // changes its source alone.
        if (discant->number == GeneratedDiscantNumber)
            RetuneCoupler(*discant, discantSource, discantDest, discantShift);
        else
            RetuneCoupler(*discant, discantSource, discant->destinationManual, discant->keyShift);
    }
}

namespace {

// Longest texts of the main section.
constexpr int ShortText = 128;
constexpr int LongText = 256;
// Font descriptions and layout names may be this long.
constexpr int FontText = 4096;

// Most callers pass values already bounded by ReadInteger's range, which fit the 16-bit fields.
int16_t Short(int32_t value)
{
    return static_cast<int16_t>(value);
}

// A non-empty error text means a step failed, and every later step is skipped.
bool Stopped(const OrgIniValues& values)
{
    return !values.errorText.empty();
}

// The file-name part of a name written on any system.
wxString FileNamePart(const wxString& name)
{
    // Both separators are searched, so a name written on another system still yields its last
    // part: "Pages\Church.html" gives "Church.html". A name with no separator is returned whole.
    const size_t cut = name.find_last_of("\\/");
    return cut == wxString::npos ? name : name.Mid(cut + 1);
}

// The information page: only in the organ's own folder, with the letter case
// matched as for every name a disposition holds.
wxString FindInformationFile(const OrgFile& organ, const wxString& written)
{
    // An organ with no disposition path has no folder to search, so it has no information page.
    if (organ.DispositionPath.empty())
        return wxString();
    const wxFileName organFile(organ.DispositionPath);
    wxString name;
    if (!written.empty()) {
        // A written path is cut to its file name, so "docs/info.html" is looked for as info.html
        // in the organ's folder.
        name = FileNamePart(written);
    } else {
        // With no name written, the page takes the disposition's name with the extension html:
        // Church.disp gives Church.html.
        wxFileName page(organFile);
        page.SetExt("html");
        name = page.GetFullName();
    }
    // Whatever is left must name a file in the folder, not climb out of it.
    if (name.empty() || name == "." || name == "..")
        return wxString();
    wxString path;
    // If the name does not resolve, or the file does not exist, the result is empty, so
    // InfoFilename holds either an existing file or nothing.
    if (!ResolveOrganPath(name, organFile.GetPath(), path) || !wxFileName::FileExists(path))
        return wxString();
    return path;
}

// This must run before BuildObjects, whose loops use the counts, flags and manual range set here.
void ReadMainSection(OrgFile& organ, OrgIniValues& values, const wxString& main)
{
    auto text = [&](int row, int length) {
        return values.ReadString(main, DispKey(row), length, false);
    };
    auto number = [&](int row, int minimum, int maximum) {
        return values.ReadInteger(main, DispKey(row), minimum, maximum, false);
    };
    auto flag = [&](int row) { return values.ReadBoolean(main, DispKey(row), false); };

    organ.ChurchName = text(DK_ChurchName, ShortText);
    // An empty name or address is replaced by the default text, so both are never empty after a
    // load.
    if (organ.ChurchName.empty())
        organ.ChurchName = "Pelmora virtual";
    organ.ChurchAddress = text(DK_ChurchAddress, ShortText);
    if (organ.ChurchAddress.empty())
        organ.ChurchAddress = "Pelmora virtual";
    organ.OrganBuilder = text(DK_OrganBuilder, ShortText);
    organ.OrganBuildDate = text(DK_OrganBuildDate, ShortText);
    organ.OrganComments = text(DK_OrganComments, LongText);
    organ.RecordingDetails = text(DK_RecordingDetails, LongText);
    organ.InfoFilename = FindInformationFile(organ, text(DK_InfoFilename, LongText));

    organ.DispScreenSizeHoriz =
        values.ReadScreenSize(main, DispKey(DK_DispScreenSizeHoriz), false, true);
    organ.DispScreenSizeVert =
        values.ReadScreenSize(main, DispKey(DK_DispScreenSizeVert), true, true);

    // With no configuration the Setzer type is 0, which gives 512 combinations.
    const int setzerType = g_orgConfig ? g_orgConfig->GetSetzerType() : 0;
    organ.SetzerCount = Short(SetzerCountForType(setzerType));

    // LastManual is the manual count, 1 to 6. Without pedals FirstManual is 1, so the manuals
    // always run from FirstManual to LastManual.
    organ.LastManual = Short(number(DK_NumberOfManuals, 1, 6));
    organ.FirstManual = values.ReadBoolean(main, DispKey(DK_HasPedals), true) ? 0 : 1;
    organ.NumberOfEnclosures = Short(number(DK_NumberOfEnclosures, 0, 6));
    organ.NumberOfTremulants = Short(number(DK_NumberOfTremulants, 0, 10));
    organ.NumberOfWindchestGroups = Short(number(DK_NumberOfWindchestGroups, 1, 12));
    organ.NumberOfReversiblePistons = Short(number(DK_NumberOfReversiblePistons, 0, 32));
    organ.NumberOfLabels = Short(number(DK_NumberOfLabels, 0, 64));
    // The upper limit is the smaller of the Setzer count and 99: 65 for Setzer type 1, otherwise
    // 99.
    organ.NumberOfGenerals =
        Short(number(DK_NumberOfGenerals, 0, std::min<int>(organ.SetzerCount, 99)));
    // The remaining combinations become Setzer generals: with 512 combinations and 10 named
    // generals, there are 502. The result is never below 0.
    organ.SetzerGeneralCount = Short(std::max(0, organ.SetzerCount - organ.NumberOfGenerals));
    organ.NumberOfDivisionalCouplers = Short(number(DK_NumberOfDivisionalCouplers, 0, 8));
    organ.NumberOfFixGenerals = Short(number(DK_NumberOfFixGenerals, 0, 99));

    organ.AmplitudeLevel = Short(number(DK_AmplitudeLevel, 0, 1000));
    // Any level from 0 to 19 is replaced by 100.
    if (organ.AmplitudeLevel <= 19)
        organ.AmplitudeLevel = 100;

    organ.DivisionalsStoreIntermanualCouplers = flag(DK_DivisionalsStoreIntermanualCouplers);
    organ.DivisionalsStoreIntramanualCouplers = flag(DK_DivisionalsStoreIntramanualCouplers);
    organ.DivisionalsStoreTremulants = flag(DK_DivisionalsStoreTremulants);
    organ.GeneralsStoreDivisionalCouplers = flag(DK_GeneralsStoreDivisionalCouplers);
    organ.CombinationsStoreNonDisplayedDrawstops = flag(DK_CombinationsStoreNonDisplayedDrawstops);

    organ.DispControlLabelFont =
        values.ReadString(main, DispKey(DK_DispControlLabelFont), FontText, true);
    organ.DispShortcutKeyLabelFont =
        values.ReadString(main, DispKey(DK_DispShortcutKeyLabelFont), FontText, true);
    organ.DispGroupLabelFont =
        values.ReadString(main, DispKey(DK_DispGroupLabelFont), FontText, true);

    organ.NCollAdd = Short(number(DK_NCollAdd, 0, 64));
    organ.NCollSub = Short(number(DK_NCollSub, 0, 64));
    organ.NoDS32 = flag(DK_NoDS32);

    // Layouts: names first, then every per-layout array sized to the count.
    const int layouts = number(DK_NLay, 1, 99);
    // CurrLay is bounded by the count just read: with 3 layouts it may be 0 to 2.
    organ.CurrLay = Short(number(DK_CurrLay, 0, layouts - 1));
    organ.LayoutNames.clear();
    // The file numbers layout names from 1, but the list indexes them from 0, so name n defaults
    // to DefaultLayoutName(n - 1).
    for (int n = 1; n <= layouts; ++n)
        organ.LayoutNames.push_back(values.ReadString(main, DispKey(DK_LayN, n), FontText, false,
                                                      OrgFile::DefaultLayoutName(n - 1)));
    organ.SetLayoutCount(layouts);

    for (int i = 0; i < OrgFile::LayoutValueCount; ++i) {
        const OrgLayoutValueKey& key = LayoutValueKeys[i];
        // Layout 0 is read with the table's own range and required flag; layouts after it copy
        // from it.
        organ.LayoutValues[i][0] = Short(values.ReadInteger(
            main, DispLayoutKey(key.row, 0), key.minimum, key.maximum, key.required));
    }
    for (int i = 0; i < OrgFile::LayoutFlagCount; ++i)
        organ.LayoutFlags[i][0] = flag(LayoutFlagRows[i]);

    // For example, DispDrawstopCols accepts 2 to 40 but is read here from 1: a 1 copies layout 0's
    // column count, while 12 is kept.
    for (int layout = 1; layout < layouts; ++layout) {
        const size_t at = static_cast<size_t>(layout);
        for (int i = 0; i < OrgFile::LayoutValueCount; ++i) {
            const OrgLayoutValueKey& key = LayoutValueKeys[i];
            // One below layout 0's lower bound, like a missing key, means
            // "as layout 0".
            const int value = values.ReadInteger(main, DispLayoutKey(key.row, layout),
                                                 key.minimum - 1, key.maximum, false);
            organ.LayoutValues[i][at] =
                value < key.minimum ? organ.LayoutValues[i][0] : Short(value);
        }
        // Flags have no "as layout 0" value; each layout's flags are read on their own.
        for (int i = 0; i < OrgFile::LayoutFlagCount; ++i)
            organ.LayoutFlags[i][at] =
                values.ReadBoolean(main, DispLayoutKey(LayoutFlagRows[i], layout), false);
    }
    // This runs only after every layout's values and flags are filled, so the chosen layout is
    // complete when it is loaded.
    organ.LoadLayout(organ.CurrLay);

    organ.PanelMode = number(DK_PanelMode, 0, 2);
    organ.WndMaximized = flag(DK_WndMaximized);
    // The two arrays pair by index: the key in windowRows[i] is read into the field that
    // windows[i] points to, each within -9999 to 9999.
    int16_t* const windows[] = {&organ.MainWndX,  &organ.MainWndY,   &organ.LeftWndX,
                                &organ.LeftWndY,  &organ.CenterWndX, &organ.CenterWndY,
                                &organ.RightWndX, &organ.RightWndY};
    const int windowRows[] = {DK_MainWndX,   DK_MainWndY,   DK_LeftWndX,  DK_LeftWndY,
                              DK_CenterWndX, DK_CenterWndY, DK_RightWndX, DK_RightWndY};
    for (size_t i = 0; i < sizeof windowRows / sizeof windowRows[0]; ++i)
        *windows[i] = Short(number(windowRows[i], -9999, 9999));

    organ.HasGeneralClear = flag(DK_HasGeneralClear);
    organ.HasGeneralMain = flag(DK_HasGeneralMain);
    organ.HasLocker = flag(DK_HasLocker);
    organ.HideRelease = flag(DK_HideRelease);
    organ.VolumeAdjust = number(DK_VolumeAdjust, 0, 500);
    // A volume of 0 is replaced by 100.
    if (organ.VolumeAdjust < 1)
        organ.VolumeAdjust = 100;
    organ.HideEnclosure = flag(DK_HideEnclosure);
    organ.HideManuals = flag(DK_HideManuals);
    organ.TuneSystem = number(DK_TuneSystem, 0, 99);
    organ.NoCPanel = flag(DK_NoCPanel);
    organ.NoIMB = flag(DK_NoIMB);
    organ.SkinLock = flag(DK_SkinLock);
}

// Builds the bass or discant coupler: the one a coupler section of the file
// defines, or the built-in one that the settings place.
} // namespace

// Without pedals (FirstManual 1) the built-in bass sounds 12 keys, an octave, lower; with pedals
// it has no shift.
int BassCouplerKeyShift(const OrgFile& organ)
{
    return organ.FirstManual == 1 ? -12 : 0;
}

namespace {

// A number from 1 to 90 in the main section reads that coupler section; 0 builds the hidden
// built-in coupler from the settings.
void ReadSpecialCoupler(OrgFile& organ, OrgIniValues& values, const wxString& main, bool bass)
{
    auto coupler = std::make_unique<OrgCoupler>();
    OrgCoupler& c = *coupler;
    // The organ owns the coupler from here on, and c still names it, so a load that stops early
    // leaves a partly read coupler installed.
    if (bass)
        organ.BassCoupler = std::move(coupler);
    else
        organ.DiscantCoupler = std::move(coupler);

    c.couplerFlags = bass ? OrgCoupler::FlagBass : OrgCoupler::FlagDiscant;
    const int number =
        values.ReadInteger(main, DispKey(bass ? DK_BassCoupler : DK_DiscantCoupler), 0, 90, false);
    // SourceManual is required and must lie within the organ's manuals, FirstManual to LastManual.
    if (number > 0) {
        const wxString section = DispKey(DK_CouplerN, number);
        c.number = number;
        c.manualIndex = Short(values.ReadInteger(section, DispKey(DK_SourceManual),
                                                 organ.FirstManual, organ.LastManual, true));
        c.ReadDefinition(values, section);
        // This is set again after ReadDefinition, so the number equals the one the main section
        // named, whatever the definition left there.
        c.number = number;
        return;
    }

    // Without a configuration the built-in coupler uses source manual 0 and shift 0; the built-in
    // bass always sounds on FirstManual.
    c.number = bass ? GeneratedBassNumber : GeneratedDiscantNumber;
    c.displayed = false;
    if (bass) {
        c.manualIndex = Short(g_orgConfig ? g_orgConfig->GetBassCouplerSource() : 0);
        c.destinationManual = organ.FirstManual;
        c.keyShift = Short(BassCouplerKeyShift(organ));
    } else {
        c.manualIndex = Short(g_orgConfig ? g_orgConfig->GetDiscantCouplerSource() : 0);
        c.destinationManual = Short(g_orgConfig ? g_orgConfig->GetDiscantCouplerDest() : 0);
        c.keyShift = Short(g_orgConfig ? g_orgConfig->GetDiscantCouplerShift() : 0);
    }
    c.GetDefaultName();
    // Read even when the section is missing: a missing key reads as its
    // default either way, and the MIDI fields then hold what the section the
    // writer always adds reads back as, so a saved organ loads unchanged.
    c.ReadMidiSettings(values, DispKey(bass ? DK_Coupler898 : DK_Coupler899));
}

// Steps after the main section; false when the user stopped the load.
bool BuildObjects(OrgFile& organ, OrgIniValues& values, const wxString& main,
                  OrgLoadProgress* progress)
{
    // The image reader keeps the framework's log quiet itself: a missing image
    // file is reported through the error policy alone.
    organ.ReadConsoleImages(values);
    // Each step is followed by this check, so the first failing step ends the load with its error
    // text.
    if (Stopped(values))
        return false;

    organ.LoadSets.Read(values);
    if (Stopped(values))
        return false;

    // Each manual learns its index before its section is read, in order from FirstManual to
    // LastManual.
    for (int m = organ.FirstManual; m <= organ.LastManual; ++m) {
        OrgManual& manual = organ.Manuals[m];
        manual.manualIndex = Short(m);
        manual.ReadDefinition(values, DispKey(DK_ManualN, m));
        if (Stopped(values))
            return false;
    }
    // The total is reset first, so it starts at zero whatever the field held, and is summed once
    // every manual has read its stops.
    organ.StopTotal = 0;
    for (int m = organ.FirstManual; m <= organ.LastManual; ++m)
        organ.StopTotal = Short(organ.StopTotal + static_cast<int>(organ.Manuals[m].stops.size()));

    for (int k = 1; k <= organ.NumberOfEnclosures; ++k) {
        organ.Enclosures.push_back(std::make_unique<OrgEnclosure>());
        organ.Enclosures.back()->ReadDefinition(values, DispKey(DK_EnclosureN, k));
        if (Stopped(values))
            return false;
    }

    // Windchest 0 is always made without a section, before groups 1 to N, so group k sits at index
    // k.
    organ.Windchests.push_back(std::make_unique<OrgWindchest>());
    organ.Windchests[0]->name = _("Windchest #0");
    for (int k = 1; k <= organ.NumberOfWindchestGroups; ++k) {
        organ.Windchests.push_back(std::make_unique<OrgWindchest>());
        organ.Windchests.back()->ReadDefinition(values, DispKey(DK_WindchestGroupN, k),
                                                wxString::Format(_("Windchest #%d"), k));
        if (Stopped(values))
            return false;
    }

    for (int k = 1; k <= organ.NumberOfTremulants; ++k) {
        organ.Tremulants.push_back(std::make_unique<OrgTremulant>());
        organ.Tremulants.back()->ReadDefinition(values, DispKey(DK_TremulantN, k));
        if (Stopped(values))
            return false;
    }

    for (int k = 1; k <= organ.NumberOfLabels; ++k) {
        organ.Labels.push_back(std::make_unique<OrgLabel>());
        organ.Labels.back()->ReadDefinition(values, DispKey(DK_LabelN, k));
        if (Stopped(values))
            return false;
    }

    // The General000 and General999 sections are read only when the main section's flags ask for
    // them.
    if (organ.HasGeneralClear) {
        organ.GeneralClear = std::make_unique<OrgGeneral>();
        organ.GeneralClear->ReadDefinition(values, DispKey(DK_General000));
        if (Stopped(values))
            return false;
    }
    // A main general moves every combination number up by one: with it the named generals are
    // numbered 1 to N, without it 0 to N-1.
    organ.SetzerOffset = organ.HasGeneralMain ? 1 : 0;
    if (organ.HasGeneralMain) {
        organ.GeneralMain = std::make_unique<OrgGeneral>();
        organ.GeneralMain->ReadDefinition(values, DispKey(DK_General999));
        if (Stopped(values))
            return false;
    }

    for (int i = 0; i < organ.NumberOfGenerals; ++i) {
        organ.Generals.push_back(std::make_unique<OrgGeneral>());
        OrgGeneral& general = *organ.Generals.back();
        general.ReadDefinition(values, DispKey(DK_GeneralN, i + 1));
        general.combinationNumber = organ.SetzerOffset + i;
        if (Stopped(values))
            return false;
    }

    // Setzer generals follow the named ones. With offset 1 and 10 named generals, the first Setzer
    // general reads section 100, has number 100 and combination number 11.
    for (int i = 0; i < organ.SetzerGeneralCount; ++i) {
        organ.SetzerGenerals.push_back(std::make_unique<OrgFrameGeneral>());
        OrgFrameGeneral& general = *organ.SetzerGenerals.back();
        general.ReadDefinition(values, DispKey(DK_GeneralN, 100 + i));
        general.number = 100 + i;
        general.combinationNumber = organ.SetzerOffset + organ.NumberOfGenerals + i;
        if (Stopped(values))
            return false;
    }

    // A Locker object always exists with its default name; its section is read only when HasLocker
    // is set.
    organ.Locker = std::make_unique<OrgLocker>();
    organ.Locker->SetDefaultName();
    if (organ.HasLocker)
        organ.Locker->ReadDefinition(values, DispKey(DK_Locker));
    if (Stopped(values))
        return false;

    // The crescendo inhibitor exists only when its section does, and its number is always 0.
    const wxString inhibitor = DispKey(DK_CrInhib);
    if (values.HasGroup(inhibitor)) {
        organ.CrescendoInhibitor = std::make_unique<OrgCrescInhib>();
        organ.CrescendoInhibitor->ReadDefinition(values, inhibitor);
        organ.CrescendoInhibitor->number = 0;
        if (Stopped(values))
            return false;
    }

    for (int k = 1; k <= organ.NumberOfFixGenerals; ++k) {
        organ.FixGenerals.push_back(std::make_unique<OrgGeneral>());
        OrgGeneral& general = *organ.FixGenerals.back();
        // isFix is set before ReadDefinition runs, so the definition is read as a fixed general's.
        general.isFix = true;
        general.ReadDefinition(values, DispKey(DK_FixGenN, k));
        if (Stopped(values))
            return false;
    }

    for (int k = 1; k <= organ.NumberOfDivisionalCouplers; ++k) {
        organ.DivisionalCouplers.push_back(std::make_unique<OrgDivisionalCoupler>());
        organ.DivisionalCouplers.back()->ReadDefinition(values, DispKey(DK_DivisionalCouplerN, k));
        if (Stopped(values))
            return false;
    }

    // The bass coupler is read before the discant, and each may end the load with its own error.
    ReadSpecialCoupler(organ, values, main, true);
    if (Stopped(values))
        return false;
    ReadSpecialCoupler(organ, values, main, false);
    if (Stopped(values))
        return false;

    const wxString sostenuto = DispKey(DK_Sost);
    // The sostenuto object exists only when its section is present.
    if (values.HasGroup(sostenuto)) {
        organ.Sostenuto = std::make_unique<SostenutoCpl>();
        organ.Sostenuto->ReadDefinition(values, sostenuto);
        if (Stopped(values))
            return false;
    }

    // The adding and subtracting collectives read sections 1 to NCollAdd and 1 to NCollSub.
    for (int k = 1; k <= organ.NCollAdd; ++k) {
        organ.CollAdd.push_back(std::make_unique<OrgCollective>());
        organ.CollAdd.back()->ReadDefinition(values, DispKey(DK_CollAddN, k));
        if (Stopped(values))
            return false;
    }
    for (int k = 1; k <= organ.NCollSub; ++k) {
        organ.CollSub.push_back(std::make_unique<OrgCollective>());
        organ.CollSub.back()->ReadDefinition(values, DispKey(DK_CollSubN, k));
        if (Stopped(values))
            return false;
    }

    for (int k = 1; k <= organ.NumberOfReversiblePistons; ++k) {
        organ.Pistons.push_back(std::make_unique<OrgPiston>());
        organ.Pistons.back()->ReadDefinition(values, DispKey(DK_ReversiblePistonN, k));
        if (Stopped(values))
            return false;
    }

    // The panels are read last of the definitions, and the progress reporter is passed on to them.
    organ.Panels->ReadDefinition(values, progress);
    if (Stopped(values))
        return false;

    // Only after every object is read is the console rebuilt and the frame told which skin the
    // panels mark as shown; a link that is not installed is skipped.
    if (ConsolePanelLink* console = GetConsolePanelLink())
        console->RebuildConsole(0, 0);
    const int shown = organ.Panels->IndexOfShownSkin();
    if (OrgFrameLink* frame = GetOrgFrameLink())
        frame->ShowPanel(shown);
    // This runs after the frame has shown the skin, and passes false for it.
    organ.Panels->EnableShownSkin(false);
    return true;
}

} // namespace

// theOrgan is set to this organ before any reading starts.
wxString ParseDefinition(OrgFile& organ, OrgIniValues& values, OrgLoadProgress* progress)
{
    theOrgan = &organ;
    // The short form is chosen when the short main section ("Main") exists as a group; otherwise
    // the long form ("Organ") is used. The global switch then serves every DispKey call in the
    // load, and the organ records it in DefinitionKeyMode.
    DispKeyMode = values.HasGroup(DispKeyIn(1, DK_Organ)) ? 1 : 0;
    organ.DefinitionKeyMode = DispKeyMode;
    const wxString main = DispKey(DK_Organ);

    // The main section comes first because its counts decide how many objects BuildObjects reads.
    ReadMainSection(organ, values, main);
    if (Stopped(values))
        return values.errorText;
    if (!BuildObjects(organ, values, main, progress))
        return values.errorText;
    return wxString();
}
