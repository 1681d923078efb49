#pragma once
// A stop of a manual: a drawstop that owns one rank of pipes. Its definition
// (pipes, key mapping, windchest group, samples, intonation) is the second
// base OrgStopCommon.
//
// Key position k (from 0) of the manual plays the pipe of index
// k - FirstAccessiblePipeLogicalKeyNumber + FirstAccessiblePipeLogicalPipeNumber
// (from 0); the pipes reachable from the keys are the NumberOfAccessiblePipes
// indices from FirstAccessiblePipeLogicalPipeNumber - 1 on. The key path, the
// sounding of held keys and the note names all follow this one mapping.
#include "model/OrgStopCommon.h"
#include "model/OrgDrawstop.h"

#include <cstdint>
#include <vector>

class OrgManual;
struct PipeVoice;

class OrgStop : public OrgDrawstop, public OrgStopCommon {
public:
    OrgStop() = default;
    // Both bases member by member, then the run-time lists, each a list of its own.
    OrgStop(const OrgStop& other) = default;
    OrgStop& operator=(const OrgStop& other) = default;
    ~OrgStop() override;

    // Shown when displayed, wherever it stands.
    bool IsVisible() const override;
    // "&MIDI settings...", "&Shortcut..." and "&Intonation...".
    void ShowContextMenu(wxWindow* window) override;
    // The stop intonation dialog, when the stop is in its manual's list.
    void EditIntonation() override;
    // Windchest group, manual and stop codes: the group number, the manual,
    // the pipe references and the links.
    int32_t OnStructureChange(uint32_t code, const StructureRef* first,
                              const StructureRef* second, wxString* names) override;

    // Sounds the pipes of the held keys at once (the collective masks do not
    // apply here), registers the state and switches the linked stops.
    bool SetState(bool on) override;
    // The drawstop's state with its manual's collective masks applied.
    bool IsOn() const override;
    bool ResolveSounding(bool requested) const override;
    // Starts or releases the pipes of the keys that sound on the manual, and
    // the single pipe of a one-pipe stop; only while the stop is loaded.
    void SetSounding(bool on) override;
    // Starts again the pipes of the keys held on the manual, and the single
    // pipe of a one-pipe stop, while the stop sounds and is loaded: after
    // the sound was opened anew by itself (its output was lost), so that
    // the keys still held sound on without being pressed again.
    void SoundHeldKeys();

    // The key path: starts (velocity > 0) or releases pipe `pipe` (from 0)
    // while the stop sounds and is loaded. Answers whether velocity is not 0.
    bool PlayKeyPipe(int pipe, int velocity);

    // The stop-definition keys and then the drawstop keys of one section.
    void ReadDefinition(OrgIniValues& values, const wxString& section);
    void WriteDefinition(OrgIniValues& writer, const wxString& section);
    // MIDI keys and intonation into one section, Stop%03d / Stp%d of `number`.
    void WriteSettings(OrgIniValues& writer, bool overBase) const;

    // Bytes of the sample and release files of the pipes that are no references.
    uint64_t GetSampleFilesSize() const;
    // The two-character note name of pipe `n` (from 0): "C ", "C#", ...
    wxString GetPipeNoteName(int n) const;

    // The stop export file (*.spx): the stop's definition (OrgStopCommon part)
    // in one section "Stop". Export answers whether the file was saved and
    // shows nothing; a failed import shows why and leaves the stop unchanged,
    // a successful one empties the run-time lists (no samples until reloaded).
    bool ExportToFile(const wxString& path) const;
    bool ImportFromFile(const wxString& path);

    // Run-time lists, one entry per pipe (NumberOfLogicalPipes), used by the
    // sample loader and the sound engine.
    std::vector<int32_t> sampleIndex;    // slot in the organ's sample table; -1 none
    std::vector<PipeVoice*> voiceSlot;   // the pipe's current voice
    std::vector<int16_t> soundingMark;   // > 0 while a sustained sample sounds

private:
    // SetSounding's pipes: started (on) or released for the held keys.
    void PlayHeldKeys(bool on);

    OrgManual* Manual() const;
    // The prepared sample of `pipe`, or null when it has none (index beyond a
    // list or the organ's sample table, or negative).
    struct PipeSample* SampleOf(int pipe) const;
    bool HasSample(int pipe) const;
    void RewritePipeRefs(uint32_t code, const StructureRef& first, const StructureRef* second);
};
