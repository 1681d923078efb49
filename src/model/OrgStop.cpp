/*
 * Switches a stop on and off under the MIDI lock, which starts or releases pipes for the keys
 * already held on its manual and passes the change on to linked stops. It resolves the audible
 * state from the requested one and the model's collective add/sub masks. Every pipe lookup goes
 * through SampleOf, which maps a pipe through sampleIndex into the model's SampleTable and rejects
 * anything out of range. When the disposition is edited, it keeps windchest numbers, the manual
 * index, stop links and pipe reference texts in step. It also reads and writes its sections and
 * totals the size of its sample files.
 */
#include "model/OrgStop.h"

#include "model/ConsolePanelLink.h"
#include "foundation/DispKeyTable.h"
#include "model/OrgModel.h"
#include "foundation/OrgIniValues.h"
#include "foundation/OrgUtil.h"
#include "foundation/MidiCriticalSection.h"
#include "model/OrgManual.h"
#include "model/PipeRef.h"
#include "model/ControlDialogRunner.h"
#include "model/OrgEngineLink.h"

#include <wx/filename.h>
#include <wx/intl.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

// Exchanges a and b and leaves other values alone. With a=2 and b=5, 2 becomes 5, 5 becomes 2, and
// 3 stays 3.
void SwapValue(int16_t& value, int a, int b)
{
    if (value == a)
        value = static_cast<int16_t>(b);
    else if (value == b)
        value = static_cast<int16_t>(a);
}

// Removes the entries equal to `index` and lowers the greater ones.
void RemoveLink(std::vector<int16_t>& links, int index)
{
    // The walk runs backwards so that an erase does not skip the next entry. Removing 3 from
    // {1,3,5} gives {1,4}.
    for (size_t k = links.size(); k-- > 0;) {
        if (links[k] == index)
            links.erase(links.begin() + static_cast<std::ptrdiff_t>(k));
        else if (links[k] > index)
            --links[k];
    }
}

// A release that the engine does not complete is retried this often at most,
// so a faulty engine cannot hang the GUI thread inside the MIDI lock.
constexpr int MaxReleaseRetries = 16;

} // namespace

OrgStop::~OrgStop() = default;

bool OrgStop::IsVisible() const
{
    return displayed;
}

OrgManual* OrgStop::Manual() const
{
    // 0..6 are the valid positions in the model's Manuals[7].
    if (!theOrganModel || manualIndex < 0 || manualIndex > 6)
        return nullptr;
    return &theOrganModel->Manuals[manualIndex];
}

PipeSample* OrgStop::SampleOf(int pipe) const
{
    if (!theOrganModel || pipe < 0 || pipe >= NumberOfLogicalPipes)
        return nullptr;
    const size_t p = static_cast<size_t>(pipe);
    // Lists that a failed read left at another size are not trusted beyond their end.
    if (p >= sampleIndex.size() || p >= soundingMark.size() || p >= voiceSlot.size())
        return nullptr;
    const int32_t index = sampleIndex[p];
    // -1 is the no-sample value ReadDefinition fills in. Any index beyond the table is treated the
    // same way.
    if (index < 0 || static_cast<size_t>(index) >= theOrganModel->SampleTable.size())
        return nullptr;
    return theOrganModel->SampleTable[static_cast<size_t>(index)];
}

bool OrgStop::HasSample(int pipe) const
{
    return SampleOf(pipe) != nullptr;
}

// ---------------------------------------------------------------------------
// State and sound

bool OrgStop::SetState(bool on)
{
    // An unchanged request returns at once. The base state is changed before the links are
    // followed, so a linked stop that links back finds this one already set and stops the
    // recursion.
    if (on == IsOnBit())
        return on;
    // The MIDI thread's key path reads the sounding bit and the key words.
    MidiLock lock;
    // The sounding bit follows the request directly here, before the new state is stored.
    SetSounding(on);
    const bool previous = OrgDrawstop::SetState(on);
    if (OrgManual* manual = Manual()) {
        for (size_t k = 0; k < links.size(); ++k) {
            const int link = links[k];
            // Link entries outside the manual's stop list are ignored.
            if (link < 0 || link >= static_cast<int>(manual->stops.size()))
                continue;
            if (OrgStop* other = manual->stops[static_cast<size_t>(link)].get())
                other->SetState(on);
        }
    }
    return previous;
}

bool OrgStop::IsOn() const
{
    return ResolveSounding(OrgDrawstop::IsOn());
}

bool OrgStop::ResolveSounding(bool requested) const
{
    // Without a model or a valid manual, no mask applies.
    if (!theOrganModel || manualIndex < 0 || manualIndex > 6)
        return requested;
    const int index = theOrganModel->GetStopIndex(this);
    // Positions from 64 on have no bit in the masks.
    if (index < 0 || index >= 64)
        return requested;
    const uint64_t bit = uint64_t(1) << index;
    const bool add = (theOrganModel->CollStopAdd[manualIndex] & bit) != 0;
    const bool sub = (theOrganModel->CollStopSub[manualIndex] & bit) != 0;
    // Sub wins over add. If requested is false and the add bit is set, the result is true. If the
    // sub bit is set, the result is false whatever the request or the add bit.
    return (requested || add) && !sub;
}

void OrgStop::SetSounding(bool on)
{
    MidiLock lock;
    // An unchanged sounding bit plays nothing, so held keys are not started or released twice.
    if (((state & StateSounding) != 0) == on)
        return;
    OrgDrawstop::SetSounding(on);
    PlayHeldKeys(on);
}

void OrgStop::SoundHeldKeys()
{
    MidiLock lock;
    // Replays the held keys only while the stop sounds.
    if (state & StateSounding)
        PlayHeldKeys(true);
}

void OrgStop::PlayHeldKeys(bool on)
{
    if (!(state & StateLoaded))
        return;
    OrgManual* manual = Manual();
    if (!manual)
        return;
    // This velocity serves only the single pipe below. Key pipes use 64 or 0 directly.
    const int velocity = on ? 64 : 0;
    const int keys = std::min<int>(manual->logicalKeyCount, OrgManual::KeyCount);
    for (int rel = 0; rel < NumberOfAccessiblePipes; ++rel) {
        // The definition numbers are 1-based. With a first key of 13 and a first pipe of 1, rel 0
        // plays key index 12 with pipe 0.
        const int key = rel + FirstAccessiblePipeLogicalKeyNumber - 1;
        const int pipe = rel + FirstAccessiblePipeLogicalPipeNumber - 1;
        // Only keys that sound the manual's own stops: a key that started
        // while unison was off sounds none until it is pressed again (its
        // end would not stop a pipe started here).
        if (key < 0 || key >= keys || manual->keyStates[key] <= 0 || !manual->keyPlaysStops[key])
            continue;
        PipeSample* sample = SampleOf(pipe);
        if (!sample)
            continue;
        if (on) {
            PlayPipe(*sample, 64, pipe, *this, *manual);
            continue;
        }
        PlayPipe(*sample, 0, pipe, *this, *manual);
        // A release the engine left unfinished, with the pipe's soundingMark still positive, is
        // sent again up to MaxReleaseRetries times. Each retry looks the sample up again and stops
        // if it has gone.
        for (int retry = 0; retry < MaxReleaseRetries && soundingMark[static_cast<size_t>(pipe)] > 0;
             ++retry) {
            sample = SampleOf(pipe);
            if (!sample)
                break;
            PlayPipe(*sample, 0, pipe, *this, *manual);
        }
    }
    // A single-pipe stop plays pipe 0 once, on or off, whether or not any key is held.
    if (SinglePipe)
        if (PipeSample* sample = SampleOf(0))
            PlayPipe(*sample, velocity, 0, *this, *manual);
}

bool OrgStop::PlayKeyPipe(int pipe, int velocity)
{
    const int first = FirstAccessiblePipeLogicalPipeNumber - 1;
    // A pipe plays only while the stop sounds, is loaded and the pipe lies in the accessible
    // range. The answer reports only whether the velocity was nonzero, not whether anything
    // played.
    if ((state & StateSounding) && (state & StateLoaded) && pipe >= first &&
        pipe < first + NumberOfAccessiblePipes) {
        PipeSample* sample = SampleOf(pipe);
        OrgManual* manual = Manual();
        if (sample && manual)
            PlayPipe(*sample, velocity, pipe, *this, *manual);
    }
    return velocity != 0;
}

// ---------------------------------------------------------------------------
// Menu and dialogs

void OrgStop::ShowContextMenu(wxWindow* window)
{
    ShowControlMenu(this, window,
                    {{MenuMidiSettings, wxGetTranslation("&MIDI settings...")},
                     {MenuShortcut, wxGetTranslation("&Shortcut...")},
                     {MenuIntonation, wxGetTranslation("&Intonation...")}});
}

void OrgStop::EditIntonation()
{
    OrgManual* manual = Manual();
    if (!manual)
        return;
    // The stop's own position in its manual is the index the intonation dialog is given. Nothing
    // runs without a dialog runner.
    for (size_t i = manual->stops.size(); i-- > 0;) {
        if (manual->stops[i].get() != this)
            continue;
        if (ControlDialogRunner* dialogs = GetControlDialogRunner()) {
            ConsolePanelLink* panel = GetConsolePanelLink();
            dialogs->RunStopIntonation(panel ? panel->GetWindow() : nullptr, manualIndex,
                                       static_cast<int>(i));
        }
        return;
    }
}

// ---------------------------------------------------------------------------
// Structure changes

int32_t OrgStop::OnStructureChange(uint32_t code, const StructureRef* first,
                                   const StructureRef* second, wxString* names)
{
    // The base class handles the position first. With no first reference, nothing else changes.
    OrgPosable::OnStructureChange(code, first, second, names);
    if (!first)
        return 1;
    const int a = first->index;
    switch (code) {
    case SC_WindchestDeleteQuery:
        // WindchestGroup is 1-based while the reference index is 0-based. Each affected stop adds
        // a "manual->stop" line to the names.
        if (names && WindchestGroup == a + 1) {
            const OrgManual* manual = Manual();
            *names += "\n" + (manual ? manual->GetPlainName() : wxString()) + "->" + GetPlainName();
        }
        break;
    case SC_WindchestDeleted:
        // Groups after the deleted one move down by one.
        if (WindchestGroup > a + 1)
            --WindchestGroup;
        break;
    case SC_WindchestMoved:
        if (second)
            SwapValue(WindchestGroup, a + 1, second->index + 1);
        break;
    case SC_ManualMoved:
        if (second) {
            SwapValue(manualIndex, a, second->index);
            // Pipe references are rewritten only when the stop has pipes.
            if (NumberOfLogicalPipes >= 1)
                RewritePipeRefs(code, *first, second);
        }
        break;
    case SC_StopDeleted:
        RewritePipeRefs(code, *first, second);
        // Links refer to stops of the stop's own manual, so only a deletion there changes them.
        if (manualIndex == first->division)
            RemoveLink(links, a);
        break;
    case SC_StopMoved:
        if (second) {
            const int m = first->division;
            const int n = second->division;
            const int b = second->index;
            RewritePipeRefs(code, *first, second);
            // A move within this manual swaps the link values. A move out of it removes the link.
            // A move into it raises links at or after b: {2,4} with b=3 becomes {2,5}.
            if (m == n && manualIndex == m) {
                for (int16_t& link : links)
                    SwapValue(link, a, b);
            } else if (m != n && manualIndex == m) {
                RemoveLink(links, a);
            } else if (m != n && manualIndex == n) {
                for (size_t k = links.size(); k-- > 0;)
                    if (links[k] >= b)
                        ++links[k];
            }
        }
        break;
    default:
        break;
    }
    return 1;
}

void OrgStop::RewritePipeRefs(uint32_t code, const StructureRef& first, const StructureRef* second)
{
    // Bounded by both the pipe count and the list's real size.
    const size_t pipes = std::min<size_t>(static_cast<size_t>(std::max<int>(NumberOfLogicalPipes, 0)),
                                          Pipe.size());
    for (size_t i = 0; i < pipes; ++i) {
        int manual = 0;
        int stop = 0;
        int pipe = 0;
        // A reference whose numbers cannot all be read is left as it is.
        if (!ParsePipeRef(Pipe[i], manual, stop, pipe, false) || manual < 0 || stop < 0 ||
            pipe < 0)
            continue;
        int newManual = manual;
        int newStop = stop;
        const int a = first.index;
        // Reference stop numbers are 1-based while indices are 0-based. Deleting the stop at index
        // 2 turns references to stop 4 into 3 and leaves references to stop 3 as they are.
        if (code == SC_ManualMoved && second) {
            if (manual == a)
                newManual = second->index;
            else if (manual == second->index)
                newManual = a;
        } else if (code == SC_StopDeleted) {
            if (manual == first.division && stop > a + 1)
                newStop = stop - 1;
        } else if (code == SC_StopMoved && second) {
            const int m = first.division;
            const int n = second->division;
            const int b = second->index;
            // References to the moved stop follow it to (n, b+1). Within one manual, references to
            // stop b+1 take a+1. Across manuals, the later stops shift down in the source manual
            // and up in the target manual.
            if (manual == m && stop == a + 1) {
                newManual = n;
                newStop = b + 1;
            } else if (m == n) {
                if (manual == m && stop == b + 1)
                    newStop = a + 1;
            } else if (manual == m && stop > a + 1) {
                newStop = stop - 1;
            } else if (manual == n && stop >= b + 1) {
                newStop = stop + 1;
            }
        }
        // Only changed references are reformatted, so the text of the others is kept as written.
        if (newManual != manual || newStop != stop)
            Pipe[i] = FormatPipeRef(newManual, newStop, pipe);
    }
}

// ---------------------------------------------------------------------------
// Sections

void OrgStop::ReadDefinition(OrgIniValues& values, const wxString& section)
{
    // Without a model the windchest group count passed is 0.
    OrgStopCommon::ReadDefinition(values, section,
                                  theOrganModel ? theOrganModel->NumberOfWindchestGroups : 0);
    // On an error the per-pipe lists keep their earlier size, which the size checks in SampleOf
    // allow for.
    if (!values.errorText.empty())
        return;
    const size_t pipes = static_cast<size_t>(std::max<int>(NumberOfLogicalPipes, 0));
    // The lists are sized to NumberOfLogicalPipes, and a negative count leaves them empty.
    soundingMark.assign(pipes, 0);
    voiceSlot.assign(pipes, nullptr);
    // No sample until the loader fills them: 0 would name the table's first one.
    sampleIndex.assign(pipes, -1);
    OrgDrawstop::ReadDefinition(values, section);
}

void OrgStop::WriteDefinition(OrgIniValues& writer, const wxString& section)
{
    OrgDrawstop::WriteDefinition(writer, section);
    OrgStopCommon::WriteDefinition(writer, section);
}

void OrgStop::WriteSettings(OrgIniValues& writer, bool overBase) const
{
    wxString prefix = DispKey(DK_Stop);
    OrgDrawstop::WriteSettings(writer, overBase, prefix);
    OrgStopCommon::WriteIntonation(writer, overBase, DispKey(DK_StopN, number));
}

// ---------------------------------------------------------------------------
// Files and names

uint64_t OrgStop::GetSampleFilesSize() const
{
    wxString folder;
    // DispositionPath takes precedence when set. Otherwise the folder of DispositionFile is used.
    if (theOrganModel)
        folder = theOrganModel->DispositionPath.empty() ? theOrganModel->DispositionFile.GetPath()
                                                   : wxFileName(theOrganModel->DispositionPath).GetPath();
    auto sizeOf = [](const wxString& path) -> uint64_t {
        if (path.empty() || !wxFileName::FileExists(path))
            return 0;
        const wxULongLong size = wxFileName::GetSize(path);
        // Missing files and files whose size cannot be read count as 0.
        return size == wxInvalidSize ? 0 : size.GetValue();
    };
    uint64_t total = 0;
    const size_t pipes = std::min<size_t>(static_cast<size_t>(std::max<int>(NumberOfLogicalPipes, 0)),
                                          Pipe.size());
    for (size_t i = 0; i < pipes; ++i) {
        const wxString& text = Pipe[i];
        // A pipe given as a REF: text adds nothing here, not even its release files.
        if (text.StartsWith("REF:"))
            continue;
        wxString path;
        if (!text.empty() && ResolveOrganPath(text, folder, path))
            total += sizeOf(path);
        const int pipe = static_cast<int>(i);
        // Release files are counted even when the pipe's own text is empty.
        total += sizeOf(GetLongReleasePath(pipe, folder));
        total += sizeOf(GetMidReleasePath(pipe, folder));
        total += sizeOf(GetShortReleasePath(pipe, folder));
    }
    return total;
}

wxString OrgStop::GetPipeNoteName(int n) const
{
    // Each note name takes two characters, with naturals padded by a space.
    static const wxString notes = "C C#D D#E F F#G G#A A#B ";
    // The key position (from 0) that plays pipe n, as in the key path.
    const int key = n - FirstAccessiblePipeLogicalPipeNumber + FirstAccessiblePipeLogicalKeyNumber;
    // The double modulo keeps negative keys in 0..11: key -1 gives 11 ("B ").
    const int index = ((key % 12) + 12) % 12;
    return notes.Mid(static_cast<size_t>(2 * index), 2);
}
