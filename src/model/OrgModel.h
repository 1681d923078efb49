#pragma once
// The state of the loaded organ that its controls read: the manuals and the
// other controls, the organ-wide counts and flags, the current layout values,
// the collective masks and the console pictures. OrgFile (in files/) derives
// from it and adds loading, saving and the combination action; the controls
// reach the loaded organ through theOrganModel, so they need nothing above
// this layer.
#include "foundation/OrgImage.h"
#include "model/OrgCrescendo.h"
#include "model/OrgManual.h"
#include "model/OrgRelaxed.h"

#include <wx/filename.h>
#include <wx/string.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class OrgCoupler;
class OrgCrescInhib;
class OrgDivisionalCoupler;
class OrgDrawstop;
class OrgEnclosure;
class OrgLabel;
class OrgLocker;
class OrgStop;
class OrgTremulant;
class OrgWindchest;
class SostenutoCpl;
struct PipeSample;

class OrgModel {
public:
    // The per-layout number arrays, in the order of LayoutValues. The current
    // values keep another order (rows before columns for the extra drawstops),
    // so every copy between the two goes through this index.
    enum LayoutValue {
        LV_DrawstopCols,
        LV_DrawstopRows,
        LV_ExtraDrawstopCols,
        LV_ExtraDrawstopRows,
        LV_ButtonCols,
        LV_ExtraButtonRows,
        LV_DrawstopBackgroundImageNum,
        LV_ConsoleBackgroundImageNum,
        LV_KeyHorizBackgroundImageNum,
        LV_KeyVertBackgroundImageNum,
        LV_DrawstopInsetBackgroundImageNum,
        LV_ButtonStyle,
        LayoutValueCount
    };
    // The per-layout flags, in the order of LayoutFlags.
    enum LayoutFlag {
        LF_DrawstopColsOffset,
        LF_DrawstopOuterColOffsetUp,
        LF_PairDrawstopCols,
        LF_ExtraPedalButtonRow,
        LF_ExtraPedalButtonRowOffset,
        LF_ExtraPedalButtonRowOffsetRight,
        LF_ButtonsAboveManuals,
        LF_TrimAboveManuals,
        LF_TrimBelowManuals,
        LF_TrimAboveExtraRows,
        LF_ExtraDrawstopRowsAboveExtraButtonRows,
        LF_ManualsVCentered,
        LF_DrawSmallDS,
        LayoutFlagCount
    };

    OrgModel();
    virtual ~OrgModel();
    OrgModel(const OrgModel&) = delete;
    OrgModel& operator=(const OrgModel&) = delete;

    // A number of its own for every organ made in the run (never 0): what is
    // kept for one organ, such as the keys a MIDI input played into it, is not
    // taken for the next one, which may be made at the same address.
    const uint64_t serial;

    // Positions used as bits of registration and collective masks; -1 for a
    // control that is not in its list.
    int GetStopIndex(const OrgStop* stop) const;
    int GetCouplerIndex(const OrgCoupler* coupler) const;
    int GetTremulantIndex(const OrgTremulant* tremulant) const;

    // The crescendo position: 0 off, 1..32 the current step.
    int GetCrescendoStep() const;

    // Visits every stop and coupler of the manuals FirstManual..LastManual,
    // then every tremulant: the drawstops a registration holds.
    void ForEachRegistrationDrawstop(const std::function<void(OrgDrawstop&)>& visit);
    // Re-evaluates the sounding state of every stop, coupler and tremulant.
    void UpdateAllSounding();

    // Console images (built-in at each load, some replaced by the skin).
    OrgImage ButtonImages[28];
    OrgImage PlateImages[13];
    OrgImage DrawstopImages[60];
    OrgImage DrawstopImagesGrey[60];
    OrgImage AuxDrawstopImages[2];
    OrgImage AuxDrawstopImagesGrey[2];
    wxString ButtonImageFiles[28];
    wxString DrawstopImageFiles[60];
    int32_t DrawstopImageOffsets[60][2] = {};

    // Files and the engine clock.
    wxFileName DispositionFile;
    wxString DispositionPath;
    wxString SettingsPath;
    // The user file at SettingsPath is there but could not be read: nothing
    // writes it over or folds it away, as nothing of it was taken in.
    bool SettingsUnread = false;
    // The key form the definition was read in (0 long, 1 short); the user
    // settings are written in it, so that they merge back at the next load.
    int DefinitionKeyMode = 1;
    // Written by the renderer at every block, read by voices as they start.
    std::atomic<int32_t> RenderClock{0};

    // Flags. Saving is set by the GUI and cleared by the background writer, so
    // it is an atomic of its own rather than a bit beside the others.
    std::atomic<bool> Saving{false};
    bool SettingsWritten = false;
    bool SettingsModified = false;
    bool HasLocker = false;
    bool WndMaximized = false;
    bool HideEnclosure = false;
    bool HideManuals = false;
    bool SkinLock = false;

    bool DivisionalsStoreIntermanualCouplers = false;
    bool DivisionalsStoreIntramanualCouplers = false;
    bool DivisionalsStoreTremulants = false;
    bool GeneralsStoreDivisionalCouplers = false;
    bool CombinationsStoreNonDisplayedDrawstops = false;
    // Current values of the first twelve layout flags.
    bool DispDrawstopColsOffset = false;
    bool DispDrawstopOuterColOffsetUp = false;
    bool DispPairDrawstopCols = false;
    bool DispExtraPedalButtonRow = false;
    bool DispExtraPedalButtonRowOffset = false;
    bool DispExtraPedalButtonRowOffsetRight = false;
    bool DispButtonsAboveManuals = false;
    bool DispTrimAboveManuals = false;
    bool DispTrimBelowManuals = false;
    bool DispTrimAboveExtraRows = false;
    bool DispExtraDrawstopRowsAboveExtraButtonRows = false;
    bool DispManualsVCentered = false;
    bool HasGeneralClear = false;
    bool HasGeneralMain = false;
    bool HideRelease = false;
    bool DrawSmallDS = false; // current value of the thirteenth layout flag
    bool NoCPanel = false;
    bool NoIMB = false;
    bool NoDS32 = false;

    // Window positions; -9999 means "not set".
    int16_t MainWndX = -9999;
    int16_t MainWndY = -9999;
    int16_t LeftWndX = -9999;
    int16_t LeftWndY = -9999;
    int16_t CenterWndX = -9999;
    int16_t CenterWndY = -9999;
    int16_t RightWndX = -9999;
    int16_t RightWndY = -9999;

    int32_t PanelMode = 0;

    // Counts and organ-wide numbers.
    int16_t FirstManual = 0;
    int16_t LastManual = 0;
    int16_t NumberOfEnclosures = 0;
    int16_t NumberOfTremulants = 0;
    int16_t NumberOfWindchestGroups = 0;
    int16_t NumberOfReversiblePistons = 0;
    int16_t NumberOfLabels = 0;
    int16_t NumberOfGenerals = 0;
    int16_t SetzerGeneralCount = 0;
    int16_t NumberOfFixGenerals = 0;
    int16_t NumberOfDivisionalCouplers = 0;
    int16_t StopTotal = 0;
    // 32 bits: a full organ (7 manuals x 64 stops x 192 pipes) has more pipes
    // than 16 bits hold.
    int32_t SampleCount = 0;
    // Read as pipes start while the editor previews it.
    OrgRelaxed<int16_t> AmplitudeLevel = 100;
    int16_t SetzerCount = 0;
    int16_t SetzerOffset = 0;
    int16_t NLay = 1;
    int16_t CurrLay = 0;
    int16_t DispScreenSizeHoriz = 0;
    int16_t DispScreenSizeVert = 0;
    // Current layout numbers.
    int16_t DispDrawstopBackgroundImageNum = 0;
    int16_t DispConsoleBackgroundImageNum = 0;
    int16_t DispKeyHorizBackgroundImageNum = 0;
    int16_t DispKeyVertBackgroundImageNum = 0;
    int16_t DispDrawstopInsetBackgroundImageNum = 0;
    int16_t DispButtonStyle = 0;
    int16_t DispDrawstopCols = 0;
    int16_t DispDrawstopRows = 0;
    int16_t DispExtraDrawstopRows = 0;
    int16_t DispExtraDrawstopCols = 0;
    int16_t DispButtonCols = 0;
    int16_t DispExtraButtonRows = 0;

    // Descriptive texts.
    wxString ChurchName;
    wxString ChurchAddress;
    wxString OrganBuilder;
    wxString OrganBuildDate;
    wxString OrganComments;
    wxString RecordingDetails;
    wxString InfoFilename;
    wxString DispControlLabelFont;
    wxString DispShortcutKeyLabelFont;
    wxString DispGroupLabelFont;

    // Layouts: one element (or bit) per layout; NLay elements once sized.
    std::vector<wxString> LayoutNames;
    std::vector<int16_t> LayoutValues[LayoutValueCount];
    std::vector<bool> LayoutFlags[LayoutFlagCount];

    // Controls and owned objects. Each array holds the elements created so
    // far, so a model whose load stopped half-way is released exactly; the
    // counts above are what the definition says.
    OrgManual Manuals[7];
    std::vector<std::unique_ptr<OrgEnclosure>> Enclosures;
    std::vector<std::unique_ptr<OrgTremulant>> Tremulants;
    std::vector<std::unique_ptr<OrgWindchest>> Windchests;
    std::vector<std::unique_ptr<OrgLabel>> Labels;
    std::vector<std::unique_ptr<OrgDivisionalCoupler>> DivisionalCouplers;
    std::unique_ptr<OrgCoupler> BassCoupler;
    std::unique_ptr<OrgCoupler> DiscantCoupler;
    std::unique_ptr<OrgLocker> Locker;
    std::unique_ptr<SostenutoCpl> Sostenuto;
    // SampleCount entries, each null or a block from the C heap.
    std::vector<PipeSample*> SampleTable;
    int64_t SampleBytes = 0; // bytes of the blocks in SampleTable
    int32_t MinLoops = 0;
    int32_t MaxLoops = 0;
    // Threads that prepare the samples of a load from the WAV files; 0 = one
    // per core.
    int32_t WavLoadThreads = 0;
    bool LoopsDropped = false;
    OrgCrescendo Crescendo; // value: 0 off, 1..32 the current step
    std::unique_ptr<OrgCrescInhib> CrescendoInhibitor;
    bool CrescendoOut = false;
    // Set by the MIDI thread's analog input, cleared on the GUI thread.
    std::atomic<bool> CrescendoApplyPending{false};
    OrgRelaxed<int32_t> VolumeAdjust = 0;
    int32_t CacheStatus = 1;
    int32_t TuneSystem = 0;
    uint64_t CollStopAdd[7] = {};
    uint64_t CollStopSub[7] = {};
    uint64_t CollCouplerAdd[7] = {};
    uint64_t CollCouplerSub[7] = {};
    uint32_t CollTremulantAdd = 0;
    uint32_t CollTremulantSub = 0;
    bool CollBassAdd = false;
    bool CollBassSub = false;
    bool CollDiscantAdd = false;
    bool CollDiscantSub = false;
    int16_t NCollAdd = 0;
    int16_t NCollSub = 0;
    wxString LoadError;
};

// The loaded organ as its controls see it; null while none is loaded. Set
// through theOrgan (files/OrgFile.h), which is the same object. The device
// threads' renderers read it while the GUI thread sets it: it is published
// with release and read with acquire, so that a renderer sees a built organ
// or none.
class OrgModelPointer {
public:
    OrgModelPointer& operator=(OrgModel* organ)
    {
        organ_.store(organ, std::memory_order_release);
        return *this;
    }
    OrgModelPointer(const OrgModelPointer&) = delete;
    OrgModelPointer() = default;
    OrgModel* get() const { return organ_.load(std::memory_order_acquire); }
    OrgModel* operator->() const { return get(); }
    OrgModel& operator*() const { return *get(); }
    operator OrgModel*() const { return get(); }

private:
    std::atomic<OrgModel*> organ_{nullptr};
};
extern OrgModelPointer theOrganModel;
