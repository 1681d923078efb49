#pragma once
// The toolbar's transpose meter (the key a played C now sounds, -11..11
// semitones, buttons "#" and "b") and fine-tune meter (cents, -200..200,
// buttons "+" and "-"): a sunken text field with a column of two buttons. A
// click on a button steps the value, a double click beside them resets it, a
// right click opens the tuning settings.
//
// The fine-tune meter also runs the auto-tuning of hybrid organs: armed after
// every load, its timer tick sounds one pipe through MIDI, listens through an
// audio input and sets the fine tuning of the digital part to the pipes.
#include "console/OrgMeter.h"

#include <memory>

class AutoTuneInput;

class OrgTransMeter : public OrgMeterBase {
public:
    enum TuneState { TuneIdle = 0, TuneStart = 1, TuneListening = 2, TuneFinish = 3 };
    static constexpr int ReadingCount = 10;
    // Ticks the last auto-tuning message stays (5 s).
    static constexpr int FinishTicks = 100;

    // `fine` 0: the transpose meter; 1: the fine-tune meter.
    OrgTransMeter(wxWindow* parent, int id, int fine);
    ~OrgTransMeter() override;

    // Clamps and applies `v`: the fine tuning goes through the main frame,
    // the transposition to the engine, the MIDI output and the settings.
    void SetValue(int v);
    // Shows a value set elsewhere, only when it differs from what is shown:
    // the transpose meter applies it as SetValue does; the fine-tune meter
    // only shows it (the frame, its caller, applies it).
    void Update(int v);
    // The window's own repaint stays callable beside the value's Update.
    using OrgMeterBase::Update;
    int GetValue() const { return value; }
    int GetMinimum() const { return minimum; }
    int GetMaximum() const { return maximum; }
    bool IsFine() const { return fine != 0; }
    // The text the field shows.
    wxString ValueText() const;
    // Never takes the keyboard focus.
    void SetFocus() override {}
    void Tick() override;

    // Arms the auto-tuning run (when `Autotune/Use` is on), first ending a
    // sounding a run still holds.
    void ScheduleAutoTune();
    // One timer tick of the run; Tick calls it while tuneTicks > 0.
    void AutoTuneTick();
    int GetTuneState() const { return tuneState; }
    int GetTuneTicks() const { return tuneTicks; }

    // Draws the meter as its paint handler does.
    void Draw(wxDC& dc);

    // The mouse, as the handlers take it (also for tests).
    void LeftDown(int x, int y);
    void LeftDClick(int x, int y);
    void LeftUp();
    void RightDown();

private:
    void Step(int d);
    // Ends a sounding started by the run; the error text of the end text.
    wxString EndSounding();
    void StartRun();
    void ListenStep();
    void FinishRun();
    void FailStart(const wxString& text);

    void OnPaint(wxPaintEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftDClick(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnRightDown(wxMouseEvent& event);

    int value = 0;
    int minimum = -11;
    int maximum = 11;
    int stepCount = 0;
    int fine = 0;

    std::unique_ptr<AutoTuneInput> audioInput;
    int tuneState = TuneIdle;
    int tuneTicks = 0;
    int readingCount = 0;
    int stopCode = 0;
    int noteCode = 0;
    float readings[ReadingCount] = {};

    wxDECLARE_EVENT_TABLE();
};
