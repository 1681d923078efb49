#pragma once
// The organ model: everything the program knows about the loaded disposition
// lives in one OrgFile or is owned by it. There is at most one, reached through
// theOrgan (null while no organ is loaded). The state its controls read is the
// OrgModel part; this layer adds loading, saving and the combination action.
#include "combination/OrgCombinationModel.h"
#include "files/OrgLoadSets.h"
#include "files/OrgPanelList.h"
#include "model/StructureRef.h"

#include <wx/filename.h>
#include <wx/string.h>

#include <atomic>
#include <cstdint>
#include <functional>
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
class OrgLoadProgress;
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

class OrgFile : public OrgCombinationModel {
public:
    OrgFile();
    ~OrgFile() override;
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
    // Whether the last SaveSettings of the organ's own settings failed, the
    // organist told why (now or by an earlier save that failed the same
    // way); false when it was written, or dropped for a save still running.
    bool SettingsSaveFailed() const { return settingsSaveFailed_; }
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
    // or belongs to another organ. A file there that cannot be read is told
    // in a box; the organ's own one (also when `importPath` names it, as the
    // frame's load does) is then SettingsUnread, which DoSave and the
    // editor's fold leave as it is.
    bool MergeUserSettings(OrgIniFile& definition, const wxString& dispositionPath,
                           const wxString& importPath);

    // Loading (OrgFileLoad.cpp): turns this freshly constructed model into a
    // playable organ. Empty on success, "X" when the user cancelled, else the
    // error text to show.
    wxString Load(const wxString& path, const wxString& settingsPath, bool managed);
    // The sample walks: from the WAV files (OrgFileLoad.cpp) and from the
    // `.pipes` cache (OrgPipesCache.cpp). False when loading stopped; the
    // reason is in LoadError (empty: no cache file).
    bool LoadPipeSamples(OrgIniValues& values, OrgLoadProgress* dialog);
    bool LoadPipesFile(OrgLoadProgress* dialog);
    // The question after a load, by the cache status LoadPipesFile left: 2 no
    // cache, 3 a bad one, 4 an old one (nothing is asked for 1). Each answer
    // setting ("PipesFileNotExist", "PipesFileBad", "PipesFileOld") may answer
    // without asking and keeps what the user made permanent. True: write it.
    // `beforeShowing` runs first when a question or the write's own windows
    // will show (the load hides its progress dialog there).
    static bool AskToWritePipesFile(int32_t cacheStatus, wxWindow* parent,
                                    const std::function<void()>& beforeShowing = {});
    // Writes the loaded samples into the organ's `.pipes` cache; every outcome
    // is reported to the user (OrgPipesCache.cpp).
    void WritePipesFile();
    // True while WritePipesFile runs, its progress dialog and boxes included:
    // the timed settings save waits, so that its own box never comes up
    // beside the write's progress dialog or between the write's boxes.
    bool WritingPipesFile() const { return writingPipesFile_; }

    // Frees every sample block and marks every stop unloaded with no samples.
    void ReleaseSamples();
    // Deletes the per-organ settings file and the "_" groups of `config` (at
    // its current path); false when the file is still there.
    bool ResetSettings(wxConfigBase* config);
    // Panic and tuning (OrgFileCombination.cpp).
    // Releases every held key of every manual (Panic).
    void ResetKeyStates();
    // Gives every pipe the deviation of its key's pitch class.
    void ApplyTuning(const OrgTune& tuning);

    // Registration-set files (.drg, OrgRegistrationFile.cpp): the crescendo
    // steps of every stop, coupler, tremulant and divisional coupler and the
    // registrations of the divisionals, generals and Setzer generals. Both
    // answer an error text, empty on success. Saving writes the short key form
    // through a temporary file, so a failed save leaves an older file intact;
    // its error names the file and the system's reason. Loading checks that
    // the file belongs to this organ and changes nothing unless it succeeds;
    // both leave DispKeyMode as they found it.
    wxString SaveRegistrationSet(const wxString& path);
    wxString LoadRegistrationSet(const wxString& path);

    // The disposition's own button and drawstop pictures from its "Img"
    // section (OrgSkinImages.cpp); problems go through `values`' error policy.
    void ReadConsoleImages(OrgIniValues& values);

    // What only the loader, the writers and the console panels hold.
    OrgLoadSets LoadSets;
    // The bitmap panel windows; the console's list in the program.
    const std::unique_ptr<OrgPanelList> Panels = MakePanelList();

private:
    // Shows the box of a failed save; one of the organ's own settings only
    // when it tells something other than the failure told last.
    void TellSaveFailure(bool ownSettings, const wxString& text);

    bool waitingForSave_ = false;
    bool settingsSaveFailed_ = false;
    wxString settingsFailureTold_;
    bool writingPipesFile_ = false;
};

// The loaded organ; null while none is loaded. It is theOrganModel seen with
// everything this layer adds: assigning it sets theOrganCombination and
// theOrganModel, and it reads null once theOrganModel has been pointed
// elsewhere.
class OrgFilePointer {
public:
    OrgFilePointer& operator=(OrgFile* organ)
    {
        file_ = organ;
        theOrganCombination = organ;
        return *this;
    }
    OrgFile* get() const { return theOrganModel == file_ ? file_ : nullptr; }
    OrgFile* operator->() const { return get(); }
    OrgFile& operator*() const { return *get(); }
    operator OrgFile*() const { return get(); }

private:
    OrgFile* file_ = nullptr;
};
extern OrgFilePointer theOrgan;
