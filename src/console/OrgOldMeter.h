#pragma once
// A spin field followed by one or two thin level gauges, for the audio
// settings page: the volume control (1..100 with the left and right output
// levels) and the polyphony control (1..16384 with the load of the voice
// pool). An edit that reads as the field's own value is applied at once to the
// sound engine and to the settings; anything else is put back and selected.
#include <wx/control.h>

class wxGaugeAudio;
class wxSpinCtrl;

class OrgOldMeter : public wxControl {
public:
    enum Kind { Polyphony = 2, Volume = 3 };

    // `id` goes to the spin field, id + 1 and id + 2 to the gauges.
    OrgOldMeter(wxWindow* parent, int id, int kind);

    int GetValue() const;
    // Shows `v` (clamped by the field); applies nothing.
    void SetValue(int v);
    // Shows `level` modulo 256 on gauge `i` (0, or 1 for the volume control).
    void SetLevel(int i, int level);

    wxSpinCtrl* GetSpin() const { return spin; }
    wxGaugeAudio* GetGauge(int i) const { return i >= 0 && i < 2 ? gauges[i] : nullptr; }

private:
    // The field's value when its text reads as exactly that; -1 for an empty
    // text, and -1 after putting the value back and selecting it for any other.
    int CheckedValue();
    void OnVolumeText(wxCommandEvent& event);
    void OnPolyphonyText(wxCommandEvent& event);
    void OnTextEnter(wxCommandEvent& event);

    wxGaugeAudio* gauges[2] = {};
    wxSpinCtrl* spin = nullptr;
    int kind = Volume;
};
