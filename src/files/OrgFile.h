#pragma once
// The organ model: everything the program knows about the loaded disposition
// lives in one OrgFile or is owned by it. There is at most one, reached through
// theOrgan (null while no organ is loaded).
#include "console/ExFrameList.h"
#include "files/OrgLoadSets.h"
#include "model/OrgCrescendo.h"
#include "model/OrgManual.h"
#include "model/StructureRef.h"

#include <wx/bitmap.h>
#include <wx/filename.h>
#include <wx/string.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class OrgControl;
class OrgCoupler;
class OrgCollective;
class OrgCrescInhib;
class OrgDivisionalCoupler;
class OrgEnclosure;
class OrgFrameGeneral;
class OrgGeneral;
class OrgIniFile;
class OrgLabel;
class OrgLocker;
class OrgPiston;
class OrgProgressDlg;
class OrgStop;
class OrgTremulant;
class OrgWindchest;
class SostenutoCpl;
class wxConfigBase;
class wxImage;
class wxWindow;
struct OrgIniValues;
struct OrgTune;
struct PipeSample;

class OrgFile {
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

    OrgFile();
    virtual ~OrgFile();
    OrgFile(const OrgFile&) = delete;
    OrgFile& operator=(const OrgFile&) = delete;

    // The model's own receiver of structure-change notices (layouts and
    // collectives); answers 1.
    virtual int32_t OnStructureChange(uint32_t code, const StructureRef* a,
                                      const StructureRef* b, wxString* names);
    // Carries a notice to the model's receiver, then to every control and
    // panel window of the organ (but not the crescendo and its inhibitor).
    // Answers the sum of the receivers' answers.
    int32_t NotifyStructureChange(uint32_t code, const StructureRef* a, const StructureRef* b,
                                  wxString* names);

    // Control references: one letter and the control's number ("S12", "R").
    OrgControl* FindControlByRef(const wxString& ref);
    wxString GetControlRef(const OrgControl* control) const;

    // Layouts. A negative index stands for CurrLay; an index outside
    // 0..NLay - 1 changes nothing.
    void LoadLayout(int layout);
    void StoreLayout(int layout);
    void SetLayoutCount(int count);
    // Switches the console to another layout; false (and nothing sent) for the
    // current one or one outside 0..NLay - 1.
    bool SelectLayout(int layout);
    static wxString DefaultLayoutName(int layout);

    // Positions used as bits of registration and collective masks; -1 for a
    // control that is not in its list.
    int GetStopIndex(const OrgStop* stop) const;
    int GetCouplerIndex(const OrgCoupler* coupler) const;
    int GetTremulantIndex(const OrgTremulant* tremulant) const;

    // Saving (OrgFileSave.cpp). One save runs at a time: each starter waits
    // up to 5000 ms for a running one, showing "Waiting for save..." in the
    // toolbar. A save dropped because the wait timed out is reported to the
    // user and answers false; so is one asked for from inside a wait (an event
    // handled while waiting), which is dropped without a message.
    // True when no save runs or the running one ended within the wait.
    bool WaitForSave();
    // Starts the background writer of the definition for `path`.
    bool SaveDisposition(const wxString& path);
    // Writes the user settings through DoSave on this thread; false when
    // nothing was written (the user has been told why).
    bool SaveSettings(const wxString& path, bool plain);
    // While a wait runs, a frame must not close or replace this model.
    bool IsWaitingForSave() const { return waitingForSave_; }
    // The per-organ user settings (OrgUserSettings.cpp): for a `path` whose
    // extension is not "cmb" (and `plain` false) the user file of that
    // disposition, holding only what differs from the definition under "_"
    // sections; otherwise the export form at `path`. The file is replaced only
    // once it is complete; false, with an error box naming the path, when it
    // could not be.
    bool DoSave(const wxString& path, bool plain);
    // The loader's step before the parser: SettingsPath becomes the user
    // file of `dispositionPath`, and `importPath` (a .cmb chosen by the user)
    // or else that user file is merged into `definition`. An import is only
    // merged, so Revert never deletes it. False when the file cannot be read
    // or belongs to another organ.
    bool MergeUserSettings(OrgIniFile& definition, const wxString& dispositionPath,
                           const wxString& importPath);

    // Loading (OrgFileLoad.cpp): turns this freshly constructed model into a
    // playable organ. Empty on success, "X" when the user cancelled, else the
    // error text to show.
    wxString Load(const wxString& path, const wxString& settingsPath, bool managed);
    // The sample walks: from the WAV files (OrgFileLoad.cpp) and from the
    // `.pipes` cache (OrgPipesCache.cpp). False when loading stopped; the
    // reason is in LoadError (empty: no cache file).
    bool LoadPipeSamples(OrgIniValues& values, OrgProgressDlg* dialog);
    bool LoadPipesFile(OrgProgressDlg* dialog);
    // The question after a load, by the cache status LoadPipesFile left: 2 no
    // cache, 3 a bad one, 4 an old one (nothing is asked for 1). Each answer
    // setting ("PipesFileNotExist", "PipesFileBad", "PipesFileOld") may answer
    // without asking and keeps what the user made permanent. True: write it.
    static bool AskToWritePipesFile(int32_t cacheStatus, wxWindow* parent);
    // Command 6018 of the main frame, which writes the organ's `.pipes` cache.
    static constexpr int WritePipesCommand = 6018;
    // Writes the loaded samples into the organ's `.pipes` cache; every outcome
    // is reported to the user (OrgPipesCache.cpp).
    void WritePipesFile();

    // Frees every sample block and marks every stop unloaded with no samples.
    void ReleaseSamples();
    // Deletes the per-organ settings file and the "_" groups of `config` (at
    // its current path); false when the file is still there.
    bool ResetSettings(wxConfigBase* config);
    // Recomputes the collective masks from the engaged collectives, then the
    // sounding state of every drawstop (OrgFileCombination.cpp).
    void UpdateCollectives();

    // The crescendo position: 0 off, 1..32 the current step.
    int GetCrescendoStep() const;

    // Combination and crescendo operations (OrgFileCombination.cpp).
    // The general that holds the main registration: the main-registration
    // general, else the first general, else the first Setzer general.
    OrgFrameGeneral* GetGeneralMain();
    // The general that Setzer number `number` selects, or null beyond the
    // last Setzer general.
    OrgFrameGeneral* GetCombination(int number);
    // Recalls GetCombination(number); nothing for a number beyond.
    void SelectCombination(int number);
    // "C": recalls the main registration.
    void RecallGeneralMain();
    // "GC": the general-clear general, or every stop, coupler-list entry and
    // tremulant off.
    void RecallGeneralClear();
    // Re-evaluates the sounding state of every stop, coupler and tremulant.
    void UpdateAllSounding();
    // Moves the crescendo position by `delta` within 0..32.
    void StepCrescendo(int delta);
    // "Cresc SET": the registration joins the current crescendo step; false
    // (and nothing changed) while the crescendo is off.
    bool CrescendoSet();
    // Releases every held key of every manual (Panic).
    void ResetKeyStates();
    // Gives every pipe the deviation of its key's pitch class.
    void ApplyTuning(const OrgTune& tuning);

    // Registration-set files (.drg, OrgRegistrationFile.cpp): the crescendo
    // steps of every stop, coupler, tremulant and divisional coupler and the
    // registrations of the divisionals, generals and Setzer generals. Both
    // answer an error text, empty on success. Saving writes the short key form
    // through a temporary file, so a failed save leaves an older file intact.
    // Loading checks that the file belongs to this organ and changes nothing
    // unless it succeeds; both leave DispKeyMode as they found it.
    wxString SaveRegistrationSet(const wxString& path);
    wxString LoadRegistrationSet(const wxString& path);

    // The disposition's own button and drawstop pictures from its "Img"
    // section (OrgSkinImages.cpp); problems go through `values`' error policy.
    void ReadConsoleImages(OrgIniValues& values);

    // Console images (built-in at each load, some replaced by the skin).
    wxBitmap ButtonImages[28];
    wxBitmap PlateImages[13];
    wxBitmap DrawstopImages[60];
    wxBitmap DrawstopImagesGrey[60];
    wxBitmap AuxDrawstopImages[2];
    wxBitmap AuxDrawstopImagesGrey[2];
    wxString ButtonImageFiles[28];
    wxString DrawstopImageFiles[60];
    int32_t DrawstopImageOffsets[60][2] = {};

    // Files and the engine clock.
    wxFileName DispositionFile;
    wxString DispositionPath;
    wxString SettingsPath;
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
    int16_t AmplitudeLevel = 100;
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
    std::vector<std::unique_ptr<OrgPiston>> Pistons;
    std::vector<std::unique_ptr<OrgLabel>> Labels;
    std::vector<std::unique_ptr<OrgGeneral>> Generals;
    std::vector<std::unique_ptr<OrgGeneral>> FixGenerals;
    std::unique_ptr<OrgGeneral> GeneralClear;
    std::unique_ptr<OrgGeneral> GeneralMain;
    std::vector<std::unique_ptr<OrgFrameGeneral>> SetzerGenerals;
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
    int32_t VolumeAdjust = 0;
    int32_t CacheStatus = 1;
    int32_t TuneSystem = 0;
    OrgLoadSets LoadSets;
    ExFrameList Panels;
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
    std::vector<std::unique_ptr<OrgCollective>> CollAdd;
    std::vector<std::unique_ptr<OrgCollective>> CollSub;
    int16_t NCollAdd = 0;
    int16_t NCollSub = 0;
    wxString LoadError;

private:
    bool waitingForSave_ = false;
};

// The loaded organ; null while none is loaded.
extern OrgFile* theOrgan;

// Rescales `image` to fit into width x height keeping its aspect ratio, or,
// when either is negative, to exactly |width| x |height|. Nothing for a 0 side
// or an empty image; no side of the result is below 1.
void ScaleImageToFit(wxImage& image, int width, int height);
