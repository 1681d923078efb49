#pragma once
// "Balance setup": places the loaded organ in the stereo field. Each
// windchest group gets a panpot, and the pipes of the stops on a group are
// spread between two edges in one of ten arrangements. Every change goes into
// the organ at once so that it is heard; the dialog keeps a backup of every
// panpot it can change and writes it back when destroyed: OK re-takes the
// backup (so OK keeps, Cancel restores). The edges are program-wide settings
// stored whenever the dialog closes. GUI thread only.
#include <wx/propdlg.h>

#include <cstdint>
#include <vector>

class OrgStopCommon;
class wxCommandEvent;
class wxSpinEvent;

enum BalanceStyle : int {
    BalanceCustom = 0,
    BalanceMiddle,
    BalanceHalfLeft,
    BalanceHalfRight,
    BalanceFullLeft,
    BalanceFullRight,
    BalanceLinear,
    BalanceInverse,
    BalanceDivergent,
    BalanceConvergent,
    BalanceTower,
    BalanceStyleCount,
};

class BalancesDlg : public wxPropertySheetDialog {
public:
    // Windchest group w (1..MaxGroups): spin 100 + w, slider 114 + w, style
    // box 128 + w; the edges: spins 113 and 114, sliders 127 and 128.
    static constexpr int MaxGroups = 12;
    static constexpr int IdGroupSpin = 100;
    static constexpr int IdLeftSpin = 113;
    static constexpr int IdRightSpin = 114;
    static constexpr int SliderOffset = 14;
    static constexpr int IdStyle = 128;

    explicit BalancesDlg(wxWindow* parent);
    // Stores the edges and writes the backup back into the organ.
    ~BalancesDlg() override;

    // Panpot 0..127 to percent 0..100 and back.
    static int ToPercent(int value) { return (value * 100 + 63) / 127; }
    static int FromPercent(int percent) { return (percent * 127 + 50) / 100; }

    // The arrangement of `panpots` (0..127 each).
    static BalanceStyle Classify(const std::vector<int16_t>& panpots);
    // `panpots` (all of them) arranged in `style` 1..10 between `left` and
    // `right`; other styles and an empty list change nothing.
    static void Arrange(std::vector<int16_t>& panpots, int style, int left, int right);

    static BalanceStyle ClassifyStop(const OrgStopCommon& stop);
    // With the current edges, under the MIDI lock (voices read the pipe
    // panpots when they start).
    static void ApplyStyleToStop(OrgStopCommon& stop, int style);

    void SaveBackup();
    void RestoreBackup() const;

    int LeftEdge() const { return left; }
    int RightEdge() const { return right; }

private:
    void OnOK(wxCommandEvent& event);
    void OnSpin(wxSpinEvent& event);
    void OnSlider(wxCommandEvent& event);
    void OnStyle(wxCommandEvent& event);
    // A spin or slider of `id` moved to `percent`: its partner follows, the
    // group's panpot or the edge takes the value.
    void ValueChanged(int id, int percent);

    wxWindow* controls[41] = {}; // by id 100..140
    std::vector<int32_t> backup;
    bool busy = false;
    static int left;
    static int right;

    wxDECLARE_EVENT_TABLE();
};
