#pragma once
// A two-state console control: stops, couplers, tremulants, the locker, the
// crescendo inhibitor, divisional couplers and drawstop registration sets.
// It is switched by a click, a shortcut, a MIDI message or a piston, held back
// while the console is locked, made to follow the crescendo, and reads and
// writes its definition keys, its MIDI keys and its user settings.
#include "model/OrgRelaxed.h"
#include "model/OrgControl.h"

#include <cstdint>
#include <vector>

// True while the console locker is engaged; written only by the locker.
extern bool ConsoleLocked;

class OrgDrawstop : public OrgPushable {
public:
    // Bits of `state`.
    static constexpr uint8_t StateOn = 1;         // the registered state
    static constexpr uint8_t StateCrescStep = 2;  // member of the current crescendo step (set by Paint)
    static constexpr uint8_t StateCrescOut = 4;   // copy of Cresc-out (set by Paint)
    static constexpr uint8_t StateSounding = 8;
    static constexpr uint8_t StateLoaded = 16;    // stops: pipes take part in the load; others keep it set
    static constexpr uint8_t StatePending = 32;   // state pending while the console is locked

    static constexpr int CrescendoSteps = 32;
    // Rows from here on are the extra drawstop rows above the keyboards.
    static constexpr int ExtraRowBase = 100;

    // The caption area of a small knob (compact view, small drawstops): a box
    // inside the round face, which is 46 pixels across in the 50-pixel cell.
    // Its centre is where the 51 by 64 box of the wide faces has it, so a
    // caption that fits lands where it always did.
    static constexpr int SmallCaptionLeft = 4;
    static constexpr int SmallCaptionTop = 11;
    static constexpr int SmallCaptionWidth = 43;
    static constexpr int SmallCaptionHeight = 42;

    // Sizes the per-layout data to the organ's layout count (none without an organ).
    OrgDrawstop();
    OrgDrawstop(const OrgDrawstop& other) = default;
    OrgDrawstop& operator=(const OrgDrawstop& other) = default;
    ~OrgDrawstop() override;

    // OrgControl
    bool EditMidiSettings() override;
    // Displayed and placed away from the console's top and left edges.
    bool IsVisible() const override;
    // Pushes, then answers the on bit.
    bool Click() override;
    void SetOn(bool on) override;
    void ShowContextMenu(wxWindow* window) override;

    // OrgDispControl
    bool Paint(int x, int y, OrgCanvas* canvas) override;
    void UpdateRect() override;
    OrgCell PixelToCell(int x, int y) const override;
    OrgPixel CellToPixel(int row, int column) const override;
    // While the editor is open, its drawstop position check; else false.
    bool CheckPositionConflict(bool quiet) override;

    // OrgPushable: SetState(not on).
    void Push() override;

    // A trigger from the console keyboard, MIDI or a piston: while the console
    // is locked only the pending bit flips, else Push.
    virtual void Operate();
    // Registers the state, posts a redraw and relights the reversible pistons
    // that target this drawstop; answers the previous state.
    virtual bool SetState(bool on);
    // The effective state: on, or a member of the current crescendo step.
    virtual bool IsOn() const;
    // The lamp as IsOn() has it now.
    int32_t GetShownValue() const override { return IsOn() ? 1 : 0; }
    // Maps a requested sounding state to the one that sounds.
    virtual bool ResolveSounding(bool requested) const;
    // Starts or stops the sound; here only the sounding bit.
    virtual void SetSounding(bool sounding);

    // Recomputes the sounding state from the on bit and the crescendo; posts
    // a redraw only when it changed.
    void UpdateSounding();
    // Crescendo membership; a negative step means the current step, a step
    // above 32 reads step 32, 0 belongs to none.
    bool IsInCrescendoStep(int step) const;
    // The crescendo dialog's edits; a negative step means the current step,
    // a step outside 1..32 changes nothing.
    void SetCrescendoStep(bool on, int step);
    void SetCrescendoRising(bool on, int step);
    void SetCrescendoFalling(bool on, int step);
    // Whether a MIDI message of the drawstop's type and channel addresses it:
    // `number` the note, controller or program, `value` the velocity or
    // controller value, -1 for a program change.
    bool MatchesMidi(int number, int value) const;
    // Queues a repaint (EVT_ORG_DRAWSTOP_CHANGED) through the redraw sink.
    void PostRedraw();

    // Definition section: drawstop keys, MIDI keys, common keys.
    void ReadDefinition(OrgIniValues& values, const wxString& section);
    void WriteDefinition(OrgIniValues& writer, const wxString& section);
    // MIDI keys and crescendo bits.
    void ReadMidiSettings(OrgIniValues& values, const wxString& section);
    // MIDI keys (without the type) and CrescBits.
    void WriteMidiSettings(OrgIniValues& writer, const wxString& section) const;
    // The user-settings section; `prefix` becomes the section name used.
    void WriteSettings(OrgIniValues& writer, bool overBase, wxString& prefix) const;
    void ReadCrescendoBits(OrgIniValues& values, const wxString& section);
    // The registration-set section; `prefix` becomes the section name used.
    void WriteCrescendoBits(OrgIniValues& writer, bool overBase, wxString& prefix) const;

    // Type index of the definition keys: 1 note, 2 controller, 3 program change;
    // any other index gives a note when midiKey is set, else none.
    void SetMidiTypeIndex(int index);
    int GetMidiTypeIndex() const;
    // The 32-character CrescBits text: "X" for a set step, "." otherwise.
    wxString CrescendoBitsText() const;

    bool IsOnBit() const { return (state & StateOn) != 0; }

    // The renderer reads the on bit of a tremulant while the GUI writes it.
    OrgRelaxed<uint8_t> state = StateLoaded;
    bool invertedDisplay = false; // the face shows "on" while off and the reverse
    bool hidden = false;          // left out of the crescendo and Setzer dialogs and the couplers window
    int16_t imageNum = 1;         // face picture 1..2
    int16_t buttonStyle = 0;      // face style 1..15; 0 the organ's
    uint32_t crescendoMask = 0;   // bit s-1: drawn at crescendo step s
    std::vector<int16_t> links;   // drawstops of the same division and kind switched together
};

// The organ's current crescendo step (0 at rest, 1..32), 0 without an organ.
int CurrentCrescendoStep();
// The organ's Cresc-out flag, false without an organ.
bool CrescendoSwitchedOut();
