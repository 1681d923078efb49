/*
 * Runs the organ model's lifetime and bookkeeping. Teardown waits for a background save, frees the
 * panels, samples and owned controls, and clears theOrgan only when it names this model.
 * Structure-change notices go first to the model itself, which keeps the per-layout arrays in
 * step, and then to every manual, control group and panel. Controls are turned into one-letter
 * text references and back. Per-layout values are copied between the live members and their arrays
 * through two pointer-to-member tables, whose index i pairs with LayoutValues[i] or
 * LayoutFlags[i].
 */
#include "files/OrgFile.h"

#include "model/OrgFrameLink.h"
#include "combination/OrgPiston.h"
#include "combination/OrgRegSet.h"
#include "model/ConsolePanelLink.h"
#include "files/DispoEdLink.h"
#include "files/OrgDispWriter.h"
#include "platform/OrgGlobals.h"
#include "model/OrgCoupler.h"
#include "model/OrgCrescInhib.h"
#include "model/OrgDivisionalCoupler.h"
#include "model/OrgEnclosure.h"
#include "model/OrgLabel.h"
#include "model/OrgLocker.h"
#include "model/OrgStop.h"
#include "model/OrgTremulant.h"
#include "model/OrgWindchest.h"
#include "model/SostenutoCpl.h"
#include "sound/PipeSample.h"

#include <wx/confbase.h>
#include <wx/filefn.h>
#include <wx/intl.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <typeinfo>

// The global pointer; through OrgFilePointer it reads null whenever theOrganModel points at
// another model.
OrgFilePointer theOrgan;

namespace {

// When the hook runs, theOrgan is set to null, which through OrgFilePointer's operator= also sets
// theOrganCombination to null.
const OrgResetHook resetOrgan([] { theOrgan = nullptr; });

// The current member of each per-layout array and bit vector, by the arrays'
// order: the copies between them go by name, never by position.
int16_t OrgFile::* const layoutValueMembers[OrgFile::LayoutValueCount] = {
    &OrgFile::DispDrawstopCols,
    &OrgFile::DispDrawstopRows,
    &OrgFile::DispExtraDrawstopCols,
    &OrgFile::DispExtraDrawstopRows,
    &OrgFile::DispButtonCols,
    &OrgFile::DispExtraButtonRows,
    &OrgFile::DispDrawstopBackgroundImageNum,
    &OrgFile::DispConsoleBackgroundImageNum,
    &OrgFile::DispKeyHorizBackgroundImageNum,
    &OrgFile::DispKeyVertBackgroundImageNum,
    &OrgFile::DispDrawstopInsetBackgroundImageNum,
    &OrgFile::DispButtonStyle,
};

// The flag counterpart of the table above: LoadLayout, StoreLayout and SetLayoutCount pair
// LayoutFlags[i] with entry i, so inserting an entry changes which stored bit lands in which
// member.
bool OrgFile::* const layoutFlagMembers[OrgFile::LayoutFlagCount] = {
    &OrgFile::DispDrawstopColsOffset,
    &OrgFile::DispDrawstopOuterColOffsetUp,
    &OrgFile::DispPairDrawstopCols,
    &OrgFile::DispExtraPedalButtonRow,
    &OrgFile::DispExtraPedalButtonRowOffset,
    &OrgFile::DispExtraPedalButtonRowOffsetRight,
    &OrgFile::DispButtonsAboveManuals,
    &OrgFile::DispTrimAboveManuals,
    &OrgFile::DispTrimBelowManuals,
    &OrgFile::DispTrimAboveExtraRows,
    &OrgFile::DispExtraDrawstopRowsAboveExtraButtonRows,
    &OrgFile::DispManualsVCentered,
    &OrgFile::DrawSmallDS,
};

// Destroys the elements of an owned array from the last to the first.
template <typename T, typename D>
void ReleaseArray(std::vector<std::unique_ptr<T, D>>& array)
{
    // Popping one element at a time fixes the last-to-first destruction order, which clear() does
    // not promise; shrink_to_fit then asks for the buffer to go too.
    while (!array.empty())
        array.pop_back();
    array.shrink_to_fit();
}

// Compares addresses only; GetControlRef uses it to tell an add-collective from a
// subtract-collective, since both have the same dynamic type.
template <typename T, typename D>
bool Contains(const std::vector<std::unique_ptr<T, D>>& array, const OrgControl* control)
{
    for (const auto& element : array)
        if (element.get() == control)
            return true;
    return false;
}

// Linear search that answers the first element with that number; null slots are skipped, and a
// duplicate number hides the later elements.
template <typename T, typename D>
OrgControl* FindNumber(const std::vector<std::unique_ptr<T, D>>& array, int32_t number)
{
    for (const auto& element : array)
        if (element && element->number == number)
            return element.get();
    return nullptr;
}

// Sums the OnStructureChange answers of every non-null element, in index order.
template <typename T, typename D>
int32_t NotifyAll(std::vector<std::unique_ptr<T, D>>& array, uint32_t code, const StructureRef* a,
                  const StructureRef* b, wxString* names)
{
    int32_t sum = 0;
    for (size_t i = 0; i < array.size(); ++i)
        if (array[i])
            sum += array[i]->OnStructureChange(code, a, b, names);
    return sum;
}

// An absent singleton adds 0 to the sum.
template <typename T>
int32_t NotifyOne(std::unique_ptr<T>& control, uint32_t code, const StructureRef* a,
                  const StructureRef* b, wxString* names)
{
    return control ? control->OnStructureChange(code, a, b, names) : 0;
}

} // namespace

OrgFile::OrgFile() = default;

// Teardown order: wait for the writer thread, drop the editor, the panels and the samples, then
// every owned control, and finally let the frame recreate its enclosure meters.
OrgFile::~OrgFile()
{
    // A background writer reads the model and lowers Saving when it ends.
    SaveDispThread::Join();
    // The editor and the status bar's meters belong to the organ in force;
    // a second organ (a disposition read for comparison) leaves them alone.
    const bool inForce = theOrgan == nullptr || theOrgan == this;
    // The editor holds pointers into the model.
    if (inForce)
        if (DispoEdLink* editor = GetDispoEdLink())
            editor->DestroyEditor();
    // Runs for every organ, whether or not it is in force.
    Panels->DestroyAll();

    for (PipeSample*& block : SampleTable) {
        ReleasePipeSample(block);
        block = nullptr;
    }
    // Swapping with an empty vector gives up the table's storage, which clear() would keep.
    std::vector<PipeSample*>().swap(SampleTable);

    ReleaseArray(DivisionalCouplers);
    ReleaseArray(SetzerGenerals);
    ReleaseArray(Generals);
    ReleaseArray(Labels);
    ReleaseArray(Pistons);
    ReleaseArray(Windchests);
    ReleaseArray(Tremulants);
    ReleaseArray(Enclosures);
    BassCoupler.reset();
    DiscantCoupler.reset();
    Locker.reset();
    Sostenuto.reset();
    ReleaseArray(FixGenerals);
    GeneralClear.reset();
    GeneralMain.reset();
    CrescendoInhibitor.reset();
    ReleaseArray(CollAdd);
    ReleaseArray(CollSub);

    // Cleared before CreateEnclosureMeters is called, so any read of the count there finds 0.
    NumberOfEnclosures = 0;
    if (inForce)
        if (OrgFrameLink* frame = GetOrgFrameLink())
            frame->CreateEnclosureMeters();

    // Compared through OrgFilePointer::get(), so a theOrgan already pointed elsewhere, or already
    // hidden by theOrganModel, stays untouched.
    if (theOrgan == this)
        theOrgan = nullptr;
}

// inRange holds every layout index to 0..NLay - 1 before any array is touched, and each case also
// checks the vector sizes, so arrays shorter than NLay are tolerated.
int32_t OrgFile::OnStructureChange(uint32_t code, const StructureRef* a, const StructureRef* b,
                                   wxString*)
{
    const auto inRange = [this](const StructureRef* ref) {
        return ref && ref->index >= 0 && ref->index < NLay;
    };
    switch (code) {
    case SC_LayoutSelected:
        // The live members are saved into the old layout's slot and the new slot is loaded;
        // SelectLayout sets CurrLay only after this.
        if (inRange(a) && inRange(b)) {
            StoreLayout(a->index);
            LoadLayout(b->index);
        }
        break;
    case SC_LayoutDeleted:
        // For example, with NLay 3, deleting index 1 erases slot 1 from the names and from every
        // array, which leaves 2 entries each; SetLayoutCount(2) then finds them already sized.
        if (inRange(a)) {
            const size_t gone = static_cast<size_t>(a->index);
            if (gone < LayoutNames.size())
                LayoutNames.erase(LayoutNames.begin() + static_cast<std::ptrdiff_t>(gone));
            for (auto& values : LayoutValues)
                if (gone < values.size())
                    values.erase(values.begin() + static_cast<std::ptrdiff_t>(gone));
            for (auto& bits : LayoutFlags)
                if (gone < bits.size())
                    bits.erase(bits.begin() + static_cast<std::ptrdiff_t>(gone));
            SetLayoutCount(NLay - 1);
        }
        break;
    case SC_LayoutMoved:
        // The editor exchanges the names, the controls their per-layout data;
        // the layouts' values and flags go with them here.
        if (inRange(a) && inRange(b)) {
            // Both indexes must lie inside an array for it to change; a shorter array keeps its
            // order.
            const size_t x = static_cast<size_t>(a->index);
            const size_t y = static_cast<size_t>(b->index);
            for (auto& values : LayoutValues)
                if (x < values.size() && y < values.size())
                    std::swap(values[x], values[y]);
            for (auto& bits : LayoutFlags)
                if (x < bits.size() && y < bits.size()) {
                    const bool bit = bits[x];
                    bits[x] = bits[y];
                    bits[y] = bit;
                }
        }
        break;
    case SC_LayoutAdded:
        // Here a->index carries the new layout count, not an index; SetLayoutCount fills the new
        // slots from the live members.
        if (a)
            SetLayoutCount(a->index);
        break;
    case SC_CollectiveAdded:
    case SC_CollectiveDeleted:
        UpdateCollectives();
        break;
    default:
        break;
    }
    // Always 1, so the model counts as one receiver in NotifyStructureChange's sum.
    return 1;
}

int32_t OrgFile::NotifyStructureChange(uint32_t code, const StructureRef* a,
                                       const StructureRef* b, wxString* names)
{
    // The model answers first, so for a layout switch the live members already hold the new layout
    // when the manuals, their stops, couplers and divisionals, the organ-wide groups and finally
    // the panels are told.
    int32_t sum = OnStructureChange(code, a, b, names);
    // Clamping keeps m inside 0..6: FirstManual -1 with LastManual 9 visits 0 to 6, and
    // FirstManual 2 with LastManual 1 visits none.
    const int first = std::max<int>(FirstManual, 0);
    const int last = std::min<int>(LastManual, 6);
    for (int m = first; m <= last; ++m) {
        OrgManual& manual = Manuals[m];
        sum += manual.OnStructureChange(code, a, b, names);
        sum += NotifyAll(manual.stops, code, a, b, names);
        sum += NotifyAll(manual.couplers, code, a, b, names);
        sum += NotifyAll(manual.divisionals, code, a, b, names);
    }
    // The built-in group 0 refers to nothing.
    for (size_t i = 1; i < Windchests.size(); ++i)
        if (Windchests[i])
            sum += Windchests[i]->OnStructureChange(code, a, b, names);
    sum += NotifyAll(Enclosures, code, a, b, names);
    sum += NotifyAll(Tremulants, code, a, b, names);
    sum += NotifyAll(Pistons, code, a, b, names);
    sum += NotifyAll(DivisionalCouplers, code, a, b, names);
    sum += NotifyAll(Labels, code, a, b, names);
    sum += NotifyAll(Generals, code, a, b, names);
    sum += NotifyAll(SetzerGenerals, code, a, b, names);
    sum += NotifyAll(FixGenerals, code, a, b, names);
    sum += NotifyAll(CollAdd, code, a, b, names);
    sum += NotifyAll(CollSub, code, a, b, names);
    sum += NotifyOne(GeneralClear, code, a, b, names);
    sum += NotifyOne(GeneralMain, code, a, b, names);
    sum += NotifyOne(Locker, code, a, b, names);
    sum += NotifyOne(Sostenuto, code, a, b, names);
    sum += NotifyOne(BassCoupler, code, a, b, names);
    sum += NotifyOne(DiscantCoupler, code, a, b, names);
    sum += Panels->NotifyStructureChange(code, a, b, names);
    return sum;
}

OrgControl* OrgFile::FindControlByRef(const wxString& ref)
{
    // An empty reference answers null before ref[0] is read.
    if (ref.empty())
        return nullptr;
    long parsed = 0;
    int32_t number = 0;
    // The text after the letter must parse in base 10 and fit int32_t, otherwise number stays 0:
    // "S12" looks up stop 12, while "Sx" looks up stop 0.
    if (ref.Mid(1).ToLong(&parsed, 10) && parsed >= std::numeric_limits<int32_t>::min() &&
        parsed <= std::numeric_limits<int32_t>::max())
        number = static_cast<int32_t>(parsed);

    const int first = std::max<int>(FirstManual, 0);
    const int last = std::min<int>(LastManual, 6);
    // The first character picks the collection; the kinds owned by manuals (C, S, d, M) search the
    // manuals in order and answer the first match.
    switch (static_cast<wchar_t>(ref[0].GetValue())) {
    case '+':
        return FindNumber(CollAdd, number);
    case '-':
        return FindNumber(CollSub, number);
    case 'C':
        for (int m = first; m <= last; ++m)
            if (OrgControl* found = FindNumber(Manuals[m].couplers, number))
                return found;
        return nullptr;
    case 'E':
        return FindNumber(Enclosures, number);
    case 'F':
        return FindNumber(FixGenerals, number);
    case 'G':
        return FindNumber(Generals, number);
    case 'L':
        return FindNumber(Labels, number);
    case 'M':
        for (int m = first; m <= last; ++m)
            if (Manuals[m].number == number)
                return &Manuals[m];
        return nullptr;
    case 'P':
        return FindNumber(Pistons, number);
    case 'R':
        // The crescendo has no number; whatever follows "R" is ignored.
        return &Crescendo;
    case 'S':
        for (int m = first; m <= last; ++m)
            if (OrgControl* found = FindNumber(Manuals[m].stops, number))
                return found;
        return nullptr;
    case 'T':
        return FindNumber(Tremulants, number);
    case 'W':
        // Every group, the built-in group 0 and the last one included.
        return FindNumber(Windchests, number);
    case 'c':
        return FindNumber(DivisionalCouplers, number);
    case 'd':
        for (int m = first; m <= last; ++m)
            if (OrgControl* found = FindNumber(Manuals[m].divisionals, number))
                return found;
        return nullptr;
    case 'f':
        return FindNumber(SetzerGenerals, number);
    default:
        return nullptr;
    }
}

// typeid matches the exact dynamic type, so a subclass that is not listed gets "?" rather than its
// base's letter. The letters "_", ".", "D", "B" and "?" have no case in FindControlByRef, so their
// references do not resolve back.
wxString OrgFile::GetControlRef(const OrgControl* control) const
{
    if (!control)
        return "?";
    const std::type_info& type = typeid(*control);
    // Answered without a number, to match FindControlByRef's "R" case.
    if (type == typeid(OrgCrescendo))
        return "R";
    wxString letter = "?";
    if (type == typeid(OrgControl))
        letter = "_";
    else if (type == typeid(OrgWindchest))
        letter = "W";
    else if (type == typeid(OrgDispControl))
        letter = ".";
    else if (type == typeid(OrgDrawstop))
        letter = "D";
    else if (type == typeid(OrgDivisionalCoupler))
        letter = "c";
    else if (type == typeid(OrgStop))
        letter = "S";
    else if (type == typeid(OrgCoupler))
        letter = "C";
    else if (type == typeid(OrgTremulant))
        letter = "T";
    else if (type == typeid(OrgEnclosure))
        letter = "E";
    else if (type == typeid(OrgLabel))
        letter = "L";
    else if (type == typeid(OrgManual))
        letter = "M";
    else if (type == typeid(OrgPushbutton))
        letter = "B";
    else if (type == typeid(OrgDivisional))
        letter = "d";
    else if (type == typeid(OrgFrameGeneral))
        letter = "f";
    else if (type == typeid(OrgGeneral))
        letter = static_cast<const OrgGeneral*>(control)->isFix ? "F" : "G";
    else if (type == typeid(OrgPiston))
        letter = "P";
    else if (type == typeid(OrgCollective)) {
        // A collective in neither array keeps "?".
        if (Contains(CollAdd, control))
            letter = "+";
        else if (Contains(CollSub, control))
            letter = "-";
    }
    // For example, stop number 12 gives "S12", and a control of an unlisted type numbered 5 gives
    // "?5".
    return letter + wxString::Format("%d", control->number);
}

// Copies slot `layout` of every per-layout array into the live members; a slot beyond an array's
// size leaves that member as it is.
void OrgFile::LoadLayout(int layout)
{
    if (layout < 0)
        layout = CurrLay;
    if (layout < 0 || layout >= NLay)
        return;
    const size_t at = static_cast<size_t>(layout);
    for (int i = 0; i < LayoutValueCount; ++i)
        if (at < LayoutValues[i].size())
            this->*layoutValueMembers[i] = LayoutValues[i][at];
    for (int i = 0; i < LayoutFlagCount; ++i)
        if (at < LayoutFlags[i].size())
            this->*layoutFlagMembers[i] = LayoutFlags[i][at];
}

// The reverse of LoadLayout: the live members are written into slot `layout`, and arrays too short
// for it are skipped.
void OrgFile::StoreLayout(int layout)
{
    if (layout < 0)
        layout = CurrLay;
    if (layout < 0 || layout >= NLay)
        return;
    const size_t at = static_cast<size_t>(layout);
    for (int i = 0; i < LayoutValueCount; ++i)
        if (at < LayoutValues[i].size())
            LayoutValues[i][at] = this->*layoutValueMembers[i];
    for (int i = 0; i < LayoutFlagCount; ++i)
        if (at < LayoutFlags[i].size())
            LayoutFlags[i][at] = this->*layoutFlagMembers[i];
}

// A count below 1 resets to one layout built from the live members and discards the stored ones. A
// larger count is trimmed or padded, with new names from DefaultLayoutName and new slots filled
// with the live members.
void OrgFile::SetLayoutCount(int count)
{
    if (count < 1) {
        NLay = 1;
        LayoutNames.assign(1, DefaultLayoutName(0));
        for (int i = 0; i < LayoutValueCount; ++i)
            LayoutValues[i].assign(1, this->*layoutValueMembers[i]);
        for (int i = 0; i < LayoutFlagCount; ++i)
            LayoutFlags[i].assign(1, this->*layoutFlagMembers[i]);
        return;
    }
    // Capped so that it fits NLay: 40000 becomes 32767.
    count = std::min(count, static_cast<int>(std::numeric_limits<int16_t>::max()));
    NLay = static_cast<int16_t>(count);
    const size_t size = static_cast<size_t>(count);
    if (LayoutNames.size() > size)
        LayoutNames.resize(size);
    while (LayoutNames.size() < size)
        LayoutNames.push_back(DefaultLayoutName(static_cast<int>(LayoutNames.size())));
    for (int i = 0; i < LayoutValueCount; ++i)
        LayoutValues[i].resize(size, this->*layoutValueMembers[i]);
    for (int i = 0; i < LayoutFlagCount; ++i)
        LayoutFlags[i].resize(size, this->*layoutFlagMembers[i]);
}

// CurrLay changes only after the notice, so receivers still see the old layout as current; the
// console is then rebuilt and redrawn from the loaded members.
bool OrgFile::SelectLayout(int layout)
{
    if (layout < 0 || layout >= NLay || layout == CurrLay)
        return false;
    StructureRef a;
    a.index = CurrLay;
    StructureRef b;
    b.index = layout;
    wxString names;
    NotifyStructureChange(SC_LayoutSelected, &a, &b, &names);
    CurrLay = static_cast<int16_t>(layout);
    if (ConsolePanelLink* panel = GetConsolePanelLink()) {
        panel->RebuildConsole(0, 0);
        panel->RefreshAll();
    }
    return true;
}

wxString OrgFile::DefaultLayoutName(int layout)
{
    return _("Layout") + wxString::Format(_("-%d"), layout + 1);
}

// Frees the table from its end backwards and keeps its length with null entries. Each stop then
// loses StateLoaded and gets one -1 per logical pipe in sampleIndex, and a negative pipe count
// gives an empty vector.
void OrgFile::ReleaseSamples()
{
    SampleBytes = 0;
    for (size_t i = SampleTable.size(); i-- > 0;) {
        ReleasePipeSample(SampleTable[i]);
        SampleTable[i] = nullptr;
    }
    const int first = std::max<int>(FirstManual, 0);
    const int last = std::min<int>(LastManual, 6);
    for (int m = first; m <= last; ++m)
        for (auto& stop : Manuals[m].stops) {
            if (!stop)
                continue;
            stop->state = static_cast<uint8_t>(stop->state & ~OrgDrawstop::StateLoaded);
            stop->sampleIndex.assign(static_cast<size_t>(std::max<int>(stop->NumberOfLogicalPipes, 0)),
                                     -1);
        }
}

// Only top-level groups of `config` whose names start with "_" are deleted; other groups stay.
bool OrgFile::ResetSettings(wxConfigBase* config)
{
    if (!SettingsPath.empty() && wxFileExists(SettingsPath))
        wxRemoveFile(SettingsPath);
    if (config) {
        // Collected first: deleting while enumerating would skip groups.
        std::vector<wxString> userGroups;
        wxString group;
        long cookie = 0;
        for (bool more = config->GetFirstGroup(group, cookie); more;
             more = config->GetNextGroup(group, cookie))
            if (group.StartsWith("_"))
                userGroups.push_back(group);
        for (const wxString& name : userGroups)
            config->DeleteGroup(name);
    }
    // Success means no file is left behind, so a wxRemoveFile that failed shows up here; the group
    // deletions are not checked.
    return SettingsPath.empty() || !wxFileExists(SettingsPath);
}

