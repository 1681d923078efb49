/*
 * Writes the loaded organ back as a disposition definition in the short vocabulary, in two stages.
 * On the GUI thread, Start builds the whole text into an in-memory ini image in a fixed order: the
 * main section, the skin images, the panels and then the console objects, advancing the toolbar
 * progress as it goes; a failure there ends the save at once. A writer thread then clears
 * leftovers, writes the new file beside the target, backs up the old file and renames the new one
 * into place. The result is kept for LastError, reported on the GUI thread, and the Saving flag is
 * lowered last.
 */
#include "files/OrgDispWriter.h"

#include "foundation/SaveProblemText.h"

#include "model/OrgFrameLink.h"
#include "combination/OrgPiston.h"
#include "combination/OrgRegSet.h"
#include "foundation/DispKeyTable.h"
#include "files/OrgDefinitionParser.h"
#include "files/OrgStatusLine.h"
#include "files/OrgFile.h"
#include "platform/OrgGlobals.h"
#include "platform/OrgReplaceable.h"
#include "foundation/OrgIniFile.h"
#include "foundation/OrgIniValues.h"
#include "foundation/OrgUtil.h"
#include "platform/ReplaceFile.h"
#include "model/OrgCoupler.h"
#include "model/OrgCrescInhib.h"
#include "model/OrgDivisionalCoupler.h"
#include "model/OrgEnclosure.h"
#include "model/OrgLabel.h"
#include "model/OrgLocker.h"
#include "model/OrgTremulant.h"
#include "model/OrgWindchest.h"
#include "model/SostenutoCpl.h"

#include <wx/app.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>

#include <algorithm>
#include <cctype>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Sizes of the skin's button and drawstop image tables; WriteSkinImages walks each table to these
// counts.
constexpr int ButtonImageCount = 28;
constexpr int DrawstopImageCount = 60;

// Per drawstop image, the offset a definition may leave out: row 0 holds the X offsets, row 1 the
// Y offsets, and an offset equal to its entry here is not written.
const int DefaultOffsets[2][DrawstopImageCount] = {
    {8, 8, 8, 8,  6,  6, 6,  6,  6,  6,  6,  6,  8,  8,  8,  8,  12, 0, 14, 26,
     8, 6, 8, 6,  12, 0, 18, 26, 12, 0,  18, 26, 12, 0,  18, 26, 12, 0, 18, 26,
     8, 6, 8, 12, 8,  6, 8,  12, 11, -2, 18, 32, 14, -3, 15, 32, 8,  8, 8,  8},
    {2, 2, 2, 2, 0, 4, 0, 4, 2, 2, 2, 2, 2, 2, 2, 2, 0, 0, 2, 2, 0, 4, 0,  4,  0,  0,  0, 0, 0, 0,
     0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 4, 0, 4, 0, 4, 2, 2, 2, 2, -1, -1, -1, -1, 0, 0, 0, 0},
};

// A default no value can equal: a text read from a file never holds a
// control character. Used for keys that are written even when empty.
const wxString NeverEqual = wxString(wxUniChar(1));

// Container size as an int, for the counts and the 1-based section loops below.
template <typename T, typename D> int Count(const std::vector<std::unique_ptr<T, D>>& array)
{
    return static_cast<int>(array.size());
}

// A per-layout entry, or layout 0's when the array is shorter.
int16_t LayoutValueAt(const std::vector<int16_t>& values, int layout)
{
    // Example: with values {10, 20}, layout 1 gives 20, layout 2 falls back to 10, and an empty
    // array gives 0.
    if (static_cast<size_t>(layout) < values.size())
        return values[static_cast<size_t>(layout)];
    return values.empty() ? 0 : values[0];
}

bool LayoutFlagAt(const std::vector<bool>& flags, int layout)
{
    // Unlike LayoutValueAt, a flag missing for a layout reads as false, not as layout 0's flag.
    return static_cast<size_t>(layout) < flags.size() && flags[static_cast<size_t>(layout)];
}

// Each helper passes a default, and a key whose value equals its default is left out, so empty
// texts, zero counts and false flags do not appear in the file.
void WriteMainSection(OrgFile& organ, OrgIniValues& writer, const wxString& main)
{
    auto text = [&](int row, const wxString& value) {
        writer.WriteString(main, DispKey(row), value, wxString());
    };
    auto number = [&](int row, int value, int defaultValue) {
        writer.WriteInteger(main, DispKey(row), value, defaultValue);
    };
    auto flag = [&](int row, bool value) { writer.WriteBoolean(main, DispKey(row), value, false); };

    text(DK_ChurchName, organ.ChurchName);
    text(DK_ChurchAddress, organ.ChurchAddress);
    text(DK_OrganBuilder, organ.OrganBuilder);
    text(DK_OrganBuildDate, organ.OrganBuildDate);
    text(DK_OrganComments, organ.OrganComments);
    text(DK_RecordingDetails, organ.RecordingDetails);
    writer.WriteScreenSize(main, DispKey(DK_DispScreenSizeHoriz), organ.DispScreenSizeHoriz, false);
    writer.WriteScreenSize(main, DispKey(DK_DispScreenSizeVert), organ.DispScreenSizeVert, true);
    // The manual count is written as LastManual, and the value 1 is left out.
    number(DK_NumberOfManuals, organ.LastManual, 1);
    const bool pedal = organ.FirstManual == 0;
    // The default is the opposite of the value, so HasPedals is written whether it is true or
    // false.
    writer.WriteBoolean(main, DispKey(DK_HasPedals), pedal, !pedal);
    number(DK_NumberOfEnclosures, Count(organ.Enclosures), 0);
    number(DK_NumberOfTremulants, Count(organ.Tremulants), 0);
    // Windchests holds the built-in group 0 ahead of the stored groups, so one fewer is written,
    // and at least 1. With 3 entries, 2 is written; with 1, the result is 1, which equals the
    // default and is left out.
    number(DK_NumberOfWindchestGroups, std::max(1, Count(organ.Windchests) - 1), 1);
    number(DK_NumberOfReversiblePistons, Count(organ.Pistons), 0);
    number(DK_NumberOfLabels, Count(organ.Labels), 0);
    number(DK_NumberOfGenerals, Count(organ.Generals), 0);
    number(DK_NumberOfFixGenerals, Count(organ.FixGenerals), 0);
    number(DK_NumberOfDivisionalCouplers, Count(organ.DivisionalCouplers), 0);
    number(DK_AmplitudeLevel, organ.AmplitudeLevel, 0);
    flag(DK_DivisionalsStoreIntermanualCouplers, organ.DivisionalsStoreIntermanualCouplers);
    flag(DK_DivisionalsStoreIntramanualCouplers, organ.DivisionalsStoreIntramanualCouplers);
    flag(DK_DivisionalsStoreTremulants, organ.DivisionalsStoreTremulants);
    flag(DK_GeneralsStoreDivisionalCouplers, organ.GeneralsStoreDivisionalCouplers);
    flag(DK_CombinationsStoreNonDisplayedDrawstops, organ.CombinationsStoreNonDisplayedDrawstops);
    // The reader requires the three fonts, so they are written even when empty.
    writer.WriteString(main, DispKey(DK_DispControlLabelFont), organ.DispControlLabelFont,
                       NeverEqual);
    writer.WriteString(main, DispKey(DK_DispShortcutKeyLabelFont), organ.DispShortcutKeyLabelFont,
                       NeverEqual);
    writer.WriteString(main, DispKey(DK_DispGroupLabelFont), organ.DispGroupLabelFont, NeverEqual);
    flag(DK_NoDS32, organ.NoDS32);

    // The shown layout's current values go into its arrays first.
    organ.StoreLayout(organ.CurrLay);
    // At least one layout is written even when NLay is 0.
    const int layouts = std::max<int>(1, organ.NLay);
    for (int i = 0; i < OrgFile::LayoutValueCount; ++i) {
        const OrgLayoutValueKey& key = LayoutValueKeys[i];
        // A required value gets NoIntegerDefault in place of a default. An optional one is left
        // out when it equals its lower bound.
        writer.WriteInteger(main, DispLayoutKey(key.row, 0),
                            LayoutValueAt(organ.LayoutValues[i], 0),
                            key.required ? NoIntegerDefault : key.minimum);
    }
    for (int i = 0; i < OrgFile::LayoutFlagCount; ++i)
        flag(LayoutFlagRows[i], LayoutFlagAt(organ.LayoutFlags[i], 0));
    // A later layout writes only where it differs from layout 0.
    for (int layout = 1; layout < layouts; ++layout) {
        for (int i = 0; i < OrgFile::LayoutValueCount; ++i)
            writer.WriteInteger(main, DispLayoutKey(LayoutValueKeys[i].row, layout),
                                LayoutValueAt(organ.LayoutValues[i], layout),
                                LayoutValueAt(organ.LayoutValues[i], 0));
        for (int i = 0; i < OrgFile::LayoutFlagCount; ++i)
            writer.WriteBoolean(main, DispLayoutKey(LayoutFlagRows[i], layout),
                                LayoutFlagAt(organ.LayoutFlags[i], layout), false);
    }

    flag(DK_HasGeneralClear, organ.HasGeneralClear);
    flag(DK_HasGeneralMain, organ.HasGeneralMain);
    flag(DK_HasLocker, organ.HasLocker);
    flag(DK_HideRelease, organ.HideRelease);
    number(DK_VolumeAdjust, organ.VolumeAdjust, 100);
    number(DK_TuneSystem, organ.TuneSystem, 0);
    number(DK_PanelMode, organ.PanelMode, 0);
    flag(DK_WndMaximized, organ.WndMaximized);
    // windows and windowRows are parallel arrays, so both must keep the same order; a position
    // equal to -9999 is left out.
    const int16_t windows[] = {organ.MainWndX,  organ.MainWndY,   organ.LeftWndX,
                               organ.LeftWndY,  organ.CenterWndX, organ.CenterWndY,
                               organ.RightWndX, organ.RightWndY};
    const int windowRows[] = {DK_MainWndX,   DK_MainWndY,   DK_LeftWndX,  DK_LeftWndY,
                              DK_CenterWndX, DK_CenterWndY, DK_RightWndX, DK_RightWndY};
    for (size_t i = 0; i < sizeof windowRows / sizeof windowRows[0]; ++i)
        number(windowRows[i], windows[i], -9999);
    flag(DK_HideEnclosure, organ.HideEnclosure);
    flag(DK_HideManuals, organ.HideManuals);
    flag(DK_NoCPanel, organ.NoCPanel);
    flag(DK_NoIMB, organ.NoIMB);
    flag(DK_SkinLock, organ.SkinLock);
    // The collection counts, the layout count and the current layout go with NoIntegerDefault in
    // place of a default.
    number(DK_NCollAdd, Count(organ.CollAdd), NoIntegerDefault);
    number(DK_NCollSub, Count(organ.CollSub), NoIntegerDefault);
    number(DK_NLay, layouts, NoIntegerDefault);
    number(DK_CurrLay, organ.CurrLay, NoIntegerDefault);
    // Names use 1-based keys. A layout without a stored name is written empty and so left out; for
    // example, with 3 layouts and 2 names, layout 3's name key does not appear.
    for (int n = 1; n <= layouts; ++n) {
        const size_t at = static_cast<size_t>(n - 1);
        writer.WriteString(main, DispKey(DK_LayN, n),
                           at < organ.LayoutNames.size() ? organ.LayoutNames[at] : wxString(),
                           wxString());
    }
}

// Every button image key is offered to the writer. A drawstop image and its two offsets are
// written only when that image has a file.
void WriteSkinImages(const OrgFile& organ, OrgIniValues& writer)
{
    const wxString section = DispKey(DK_Img);
    for (int i = 0; i < ButtonImageCount; ++i)
        writer.WriteString(section, DispKey(DK_BtnN, i), organ.ButtonImageFiles[i], wxString());
    for (int j = 0; j < DrawstopImageCount; ++j) {
        if (organ.DrawstopImageFiles[j].empty())
            continue;
        writer.WriteString(section, DispKey(DK_DSN, j), organ.DrawstopImageFiles[j], wxString());
        writer.WriteInteger(section, DispKey(DK_DSXN, j), organ.DrawstopImageOffsets[j][0],
                            DefaultOffsets[0][j]);
        writer.WriteInteger(section, DispKey(DK_DSYN, j), organ.DrawstopImageOffsets[j][1],
                            DefaultOffsets[1][j]);
    }
}

// The main section records the coupler's number, which is left out when it is the built-in one
// (898 for bass, 899 for discant). The built-in number selects the fixed section, and any other
// number selects a numbered coupler section.
void WriteSpecialCoupler(OrgCoupler* coupler, OrgIniValues& writer, const wxString& main, bool bass)
{
    if (!coupler)
        return;
    const int builtIn = bass ? 898 : 899;
    writer.WriteInteger(main, DispKey(bass ? DK_BassCoupler : DK_DiscantCoupler), coupler->number,
                        builtIn);
    const wxString section = coupler->number == builtIn
                                 ? DispKey(bass ? DK_Coupler898 : DK_Coupler899)
                                 : DispKey(DK_CouplerN, coupler->number);
    coupler->WriteDefinition(writer, section);
}

// The observer told when a save ends. SetEndObserver replaces it and answers the previous one.
OrgReplaceable<SaveDispThread::EndObserver> endObserver_;

// The result of the last save that ended; the writer thread sets it before it
// lowers the Saving flag.
std::mutex lastErrorLock_;
// Read and written only under lastErrorLock_, since the writer thread and the GUI thread both use
// it.
wxString lastError_;

void SetLastError(const wxString& error)
{
    const std::lock_guard<std::mutex> hold(lastErrorLock_);
    // A deep copy: the text crosses to the GUI thread.
    lastError_ = wxString(error.wc_str());
}

// GUI thread only.
unsigned startedSaves_ = 0;
// The number of the save whose end the observer is being told about, readable through EndingSave
// during that call; 0 at any other time.
unsigned endingSave_ = 0;

// Clears the toolbar status first. An error is posted to the frame only when no observer is
// installed or the observer answers false. A successful save with no observer produces nothing
// beyond the cleared status.
void ShowSaveEnd(const wxString& target, const wxString& error, unsigned number)
{
    ShowToolbarStatus(wxString());
    bool told = false;
    // A copy: the observer may install another one.
    if (const SaveDispThread::EndObserver observer = endObserver_.Get()) {
        endingSave_ = number;
        told = observer(target, error);
        endingSave_ = 0;
    }
    if (!error.empty() && !told)
        if (OrgFrameLink* frame = GetOrgFrameLink())
            frame->PostError(error);
}

// Runs `work` on the GUI thread once the event loop gets to it.
void OnGuiThread(std::function<void()> work)
{
    // The console application object of a program without a GUI is no wxApp.
    if (wxAppConsole* app = wxAppConsole::GetInstance())
        app->CallAfter(std::move(work));
}

// The writer thread of the last save. Joined before the next one starts and
// at exit, so a thread never outlives the program's statics.
struct WriterThread {
    // Assigned only after Join, so a joinable thread is never overwritten.
    std::thread thread;
    ~WriterThread() { Join(); }
    void Join()
    {
        if (thread.joinable())
            thread.join();
    }
};
WriterThread writerThread;
// The reset hook joins any running save before the globals are reset.
const OrgResetHook joinWriter([] { writerThread.Join(); });

} // namespace

// `axis` 0 is X and 1 is Y. Any image or axis out of range gives 0.
int DefaultDrawstopImageOffset(int image, int axis)
{
    if (image < 0 || image >= DrawstopImageCount || axis < 0 || axis > 1)
        return 0;
    return DefaultOffsets[axis][image];
}

// Writes into `writer` only and does not touch the disk. Progress runs from 10 to 100 in the order
// the objects are written.
void WriteDispositionDefinition(OrgFile& organ, OrgIniValues& writer)
{
    const wxString main = DispKey(DK_Organ);
    WriteMainSection(organ, writer, main);
    WriteSkinImages(organ, writer);

    ShowToolbarProgress(10);
    organ.LoadSets.Write(writer);
    organ.Panels->WriteDefinition(writer);

    // Manuals are clamped to the range 0 to 6. For example, FirstManual 1 and LastManual 3 write
    // manuals 1 to 3 with progress 21 to 23.
    for (int m = std::max<int>(organ.FirstManual, 0); m <= std::min<int>(organ.LastManual, 6);
         ++m) {
        ShowToolbarProgress(20 + m);
        organ.Manuals[m].WriteDefinition(writer, DispKey(DK_ManualN, m));
    }
    ShowToolbarProgress(30);

    // Arrays are 0-based while section keys are 1-based, so entry k-1 goes to section k.
    for (int k = 1; k <= Count(organ.Enclosures); ++k)
        organ.Enclosures[static_cast<size_t>(k - 1)]->WriteDefinition(writer,
                                                                      DispKey(DK_EnclosureN, k));
    ShowToolbarProgress(35);
    // Group 0 is built in and never stored.
    for (int k = 1; k < Count(organ.Windchests); ++k)
        organ.Windchests[static_cast<size_t>(k)]->WriteDefinition(writer,
                                                                  DispKey(DK_WindchestGroupN, k));
    ShowToolbarProgress(40);
    for (int k = 1; k <= Count(organ.Tremulants); ++k)
        organ.Tremulants[static_cast<size_t>(k - 1)]->WriteDefinition(writer,
                                                                      DispKey(DK_TremulantN, k));
    ShowToolbarProgress(45);
    for (int k = 1; k <= Count(organ.Pistons); ++k)
        organ.Pistons[static_cast<size_t>(k - 1)]->WriteDefinition(
            writer, DispKey(DK_ReversiblePistonN, k));
    ShowToolbarProgress(50);
    for (int k = 1; k <= Count(organ.Labels); ++k)
        organ.Labels[static_cast<size_t>(k - 1)]->WriteDefinition(writer, DispKey(DK_LabelN, k));
    ShowToolbarProgress(60);

    for (int k = 1; k <= Count(organ.Generals); ++k)
        organ.Generals[static_cast<size_t>(k - 1)]->WriteDefinition(writer,
                                                                    DispKey(DK_GeneralN, k));
    // Setzer combinations go to general sections numbered from 100. Progress spreads over 70 to
    // 74, and with none the loop is skipped, so the division never sees 0.
    const int setzer = Count(organ.SetzerGenerals);
    for (int j = 0; j < setzer; ++j) {
        ShowToolbarProgress(70 + (5 * j) / setzer);
        organ.SetzerGenerals[static_cast<size_t>(j)]->WriteDefinition(
            writer, DispKey(DK_GeneralN, 100 + j));
    }
    ShowToolbarProgress(80);
    for (int k = 1; k <= Count(organ.FixGenerals); ++k)
        organ.FixGenerals[static_cast<size_t>(k - 1)]->WriteDefinition(writer,
                                                                       DispKey(DK_FixGenN, k));
    ShowToolbarProgress(85);
    for (int k = 1; k <= Count(organ.DivisionalCouplers); ++k)
        organ.DivisionalCouplers[static_cast<size_t>(k - 1)]->WriteDefinition(
            writer, DispKey(DK_DivisionalCouplerN, k));
    ShowToolbarProgress(90);

    if (organ.GeneralClear)
        organ.GeneralClear->WriteDefinition(writer, DispKey(DK_General000));
    if (organ.GeneralMain)
        organ.GeneralMain->WriteDefinition(writer, DispKey(DK_General999));
    // The locker is written only when the organ both has one and is flagged to have one.
    if (organ.HasLocker && organ.Locker)
        organ.Locker->WriteDefinition(writer, DispKey(DK_Locker));
    ShowToolbarProgress(95);

    // Both special couplers write their numbers into the main section, so `main` is passed along.
    WriteSpecialCoupler(organ.BassCoupler.get(), writer, main, true);
    WriteSpecialCoupler(organ.DiscantCoupler.get(), writer, main, false);
    if (organ.Sostenuto)
        organ.Sostenuto->WriteDefinition(writer, DispKey(DK_Sost));
    if (organ.CrescendoInhibitor)
        organ.CrescendoInhibitor->WriteDefinition(writer, DispKey(DK_CrInhib));

    for (int k = 1; k <= Count(organ.CollAdd); ++k)
        organ.CollAdd[static_cast<size_t>(k - 1)]->WriteDefinition(writer, DispKey(DK_CollAddN, k));
    for (int k = 1; k <= Count(organ.CollSub); ++k)
        organ.CollSub[static_cast<size_t>(k - 1)]->WriteDefinition(writer, DispKey(DK_CollSubN, k));
    ShowToolbarProgress(100);
}

// `saving` refers to the organ's Saving flag, which Entry lowers when the write is done, so the
// organ must outlive the save.
SaveDispThread::SaveDispThread(const wxString& target, bool oldVocabulary,
                               std::unique_ptr<OrgIniFile> image, std::atomic<bool>& saving,
                               unsigned number)
    : target_(target),
      oldVocabulary_(oldVocabulary),
      image_(std::move(image)),
      saving_(saving),
      number_(number)
{
}

SaveDispThread::~SaveDispThread() = default;

void SaveDispThread::Start(OrgFile& organ, const wxString& path)
{
    // Waits for the previous writer thread, so at most one save writes at a time and the thread
    // slot is free for reuse.
    Join();
    const wxString target = path.empty() ? organ.DispositionPath : path;
    // Saves are numbered from 1, so 0 can mean no save in EndingSave.
    const unsigned number = ++startedSaves_;
    // Raised before anything else, so a wait that starts now sees the save.
    organ.Saving = true;
    ShowToolbarStatus(_("Saving..."));
    ShowToolbarProgress(0);

    // Whether the previous file was read in the long vocabulary is decided
    // before the switch goes to the short one for good.
    const bool oldVocabulary = DispKeyMode == 0;
    DispKeyMode = 1;

    // The image is built here on the calling thread, where the organ is read; the writer thread
    // touches only the finished image.
    auto image = std::make_unique<OrgIniFile>();
    wxString error;
    try {
        OrgIniValues writer;
        writer.file = image.get();
        WriteDispositionDefinition(organ, writer);
    } catch (const std::exception& e) {
        error = wxString::FromUTF8(e.what());
    } catch (...) {
        error = _("Unknown error");
    }
    // A build error and a missing file name both end here. The error is stored, the flag lowered
    // and the end reported at once, with no thread started.
    if (!error.empty() || target.empty()) {
        if (error.empty())
            error = _("No file name");
        error = wxString::Format(_("Could not save the disposition to %s"), target) + "\n" + error;
        SetLastError(error);
        organ.Saving = false;
        ShowSaveEnd(target, error, number);
        return;
    }

    // The shared pointer keeps the SaveDispThread alive inside the thread's lambda after Start
    // returns.
    auto writer = std::make_shared<SaveDispThread>(target, oldVocabulary, std::move(image),
                                                   organ.Saving, number);
    try {
        writerThread.thread = std::thread([writer] { writer->Entry(); });
    } catch (const std::exception&) {
        // No thread to be had: write on this thread instead.
        writer->Entry();
    }
}

void SaveDispThread::Join()
{
    writerThread.Join();
}

wxString SaveDispThread::LastError()
{
    const std::lock_guard<std::mutex> hold(lastErrorLock_);
    // Answers a deep copy made under the lock, so the caller's text shares nothing with the stored
    // one.
    return wxString(lastError_.wc_str());
}

SaveDispThread::EndObserver SaveDispThread::SetEndObserver(EndObserver observer)
{
    return endObserver_.Set(std::move(observer));
}

unsigned SaveDispThread::StartedSaves()
{
    return startedSaves_;
}

unsigned SaveDispThread::EndingSave()
{
    return endingSave_;
}

// Any exception from WriteFile becomes the error text. The result is stored before the flag drops,
// so a waiter that sees the flag down reads this save's LastError.
void SaveDispThread::Entry()
{
    wxString error;
    try {
        error = WriteFile();
    } catch (const std::exception& e) {
        error = wxString::Format(_("Could not save the disposition to %s"), target_) + "\n" +
                wxString::FromUTF8(e.what());
    } catch (...) {
        error = wxString::Format(_("Could not save the disposition to %s"), target_);
    }
    SetLastError(error);
    // The target is copied deeply for the GUI thread, which reports the end after this object may
    // be gone.
    OnGuiThread([target = wxString(target_.wc_str()), error, number = number_] {
        ShowSaveEnd(target, error, number);
    });
    // Release: the waiting GUI thread sees the file complete once the flag is down.
    saving_.store(false, std::memory_order_release);
}

// Removes leftovers from earlier saves. It looks for entries whose name is the target's file name
// followed by six letters or digits, such as "x.disp" followed by "Ab12Cd". Such a name counts
// when it is itself a file with mode 0600, or when replace_file recognises the entry as a
// temporary of it.
void RemoveDispositionLeftovers(const std::string& target)
{
    replace_file::RemoveStaleTemporaries(target);
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash + 1);
    const std::string file = slash == std::string::npos ? target : target.substr(slash + 1);
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr)
        return;
    const auto randomPart = [](const std::string& name, size_t from) {
        return name.size() >= from + 6 &&
               std::all_of(name.begin() + static_cast<std::ptrdiff_t>(from),
                           name.begin() + static_cast<std::ptrdiff_t>(from + 6),
                           [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
    };
    // Names are collected first and removed only after the listing is closed, so the folder is not
    // changed while it is read.
    std::vector<std::string> stale;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.compare(0, file.size(), file) != 0 || !randomPart(name, file.size()))
            continue;
        const std::string made = name.substr(0, file.size() + 6);
        long pid = 0;
        struct stat info;
        const bool ours = name == made ? ::lstat((folder + name).c_str(), &info) == 0 &&
                                             (info.st_mode & 07777) == 0600
                                       : replace_file::IsTemporaryOf(name, made, pid);
        if (ours)
            stale.push_back(name == made ? name : made);
    }
    ::closedir(dir);
    for (const std::string& name : stale) {
        replace_file::RemoveStaleTemporaries(folder + name);
        struct stat info;
        // Checked again just before removal: only a regular file with mode 0600 is unlinked.
        if (::lstat((folder + name).c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
            (info.st_mode & 07777) == 0600)
            ::unlink((folder + name).c_str());
    }
}

// Answers an empty text on success, or the failure with the system's reason.
wxString SaveDispThread::WriteFile()
{
    const wxString failed = wxString::Format(_("Could not save the disposition to %s"), target_);
    const std::string target(target_.fn_str());
    RemoveDispositionLeftovers(target);

    // The whole new file first, beside the target: a failure here leaves the
    // old file and its backups as they were.
    replace_file::ReplacingFile file;
    const std::string bytes = image_->ToBytes();
    // Why, in the system's words: a read-only folder, a full disk.
    const auto why = [&] {
        return failed + "\n" + SaveProblemText(target_, file.problem, file.systemError);
    };
    if (!file.Open(target) || !file.Write(bytes.data(), bytes.size()))
        return why();

    // The backup is a copy, so the target stays in place until the new file
    // replaces it in one rename. It is a courtesy beside the numbered
    // backups: one that cannot be written does not hold the save back.
    if (wxFileExists(target_)) {
        wxFileName backup(target_);
        // A .disp target read in the long vocabulary keeps its old text as, for example,
        // "Organ.DISPoldver"; any other target gets "Organ.BAK".
        if (oldVocabulary_ && target_.length() >= 5 && target_.Right(5).Lower() == ".disp")
            backup.SetFullName(backup.GetName() + ".DISPoldver");
        else
            backup.SetExt("BAK");
        replace_file::CopyContents(target, std::string(backup.GetFullPath().fn_str()));
    }
    // Commit puts the new file in place; a failure there reports the reason like a failure to
    // write.
    return file.Commit() ? wxString() : why();
}
