/*
 * Builds the balance dialog's two pages and carries each move of a spin, slider or style box
 * straight into the loaded organ. Group values go into the windchest panpots. A style choice
 * rewrites the pipe panpots of every stop on that group through Arrange, and the edge values in
 * the statics left and right only shape later arrangements. Classify works the other way, reading
 * a stop's pipe panpots to preselect each group's style box. SaveBackup and RestoreBackup walk
 * windchests and stops in the same order, so the flat backup lines up only while the organ's
 * groups and stops stay as they were; busy keeps the handlers from reacting to the dialog's own
 * updates.
 */
#include "settings/BalancesDlg.h"

#include "files/OrgFile.h"
#include "foundation/MidiCriticalSection.h"
#include "foundation/OrgConfig.h"
#include "model/OrgFrameLink.h"
#include "model/OrgStop.h"
#include "model/OrgWindchest.h"

#include <wx/bitmap.h>
#include <wx/bmpcbox.h>
#include <wx/bookctrl.h>
#include <wx/dcmemory.h>
#include <wx/intl.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>

#include <algorithm>
#include <functional>

namespace {

// Edge defaults on the 0..127 panpot scale, used when the settings store has none; 25 and 103 show
// as 20 % and 81 %.
constexpr int DefaultLeft = 25;
constexpr int DefaultRight = 103;

// Indexed by BalanceStyle: each name is translated when it is appended, so the order must follow
// the enum and a box's item index is the style itself.
const char* const styleNames[BalanceStyleCount] = {
    "custom", "middle",  "half left",       "half right",       "full left", "full right",
    "linear", "inverse", "c/cis divergent", "c/cis convergent", "tower"};

// The stops on windchest groups of the loaded organ whose panpot list
// matches their pipe count, manual by manual in order; a stop of another
// length would be written past its list.
void ForEachStop(const std::function<void(OrgStop&)>& visit)
{
    if (theOrgan == nullptr)
        return;
    // Manuals past index 6 are never visited, whatever LastManual says.
    for (int m = theOrgan->FirstManual; m <= theOrgan->LastManual && m < 7; ++m)
        for (auto& stop : theOrgan->Manuals[m].stops)
            if (stop && static_cast<int>(stop->PipePanpot.size()) == stop->NumberOfLogicalPipes)
                visit(*stop);
}

// The groups the dialog shows: the organ's count capped at MaxGroups and at the windchest slots
// present, e.g. 15 groups with 10 slots give 9; zero without an organ.
int GroupCount()
{
    if (theOrgan == nullptr)
        return 0;
    // Group w is Windchests[w]; slot 0 holds the pipes of no group.
    return std::min<int>({theOrgan->NumberOfWindchestGroups, BalancesDlg::MaxGroups,
                          static_cast<int>(theOrgan->Windchests.size()) - 1});
}

// Monotonic along `path`, not all equal.
bool Monotonic(const std::vector<int16_t>& p, const std::vector<int>& path)
{
    // direction stays 0 until the first unequal neighbours and then fixes the sign; equal steps
    // never break a run, so {10, 10, 20, 30} passes and {10, 20, 15} fails. A path of fewer than
    // two indices, or of equal values only, returns false.
    int direction = 0;
    for (size_t k = 1; k < path.size(); ++k) {
        const int diff = p[path[k]] - p[path[k - 1]];
        if (diff == 0)
            continue;
        const int sign = diff > 0 ? 1 : -1;
        if (direction == 0)
            direction = sign;
        else if (sign != direction)
            return false;
    }
    return direction != 0;
}

// A 16 x 12 picture of pipes standing in the arrangement on a base line.
wxBitmap StylePicture(int style)
{
    wxBitmap bitmap(16, 12);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    dc.SetPen(*wxBLACK_PEN);
    dc.DrawLine(0, 11, 16, 11);
    std::vector<int16_t> places(6);
    // Custom has no arrangement: Arrange leaves the six zeros, and the next line puts in a fixed
    // scattered set instead.
    BalancesDlg::Arrange(places, style == 0 ? 0 : style, 0, 127);
    if (style == 0)
        places = {10, 100, 40, 70, 120, 20};
    // Fixed heights for every style but the two c/cis ones, whose pipes grow or shrink from the
    // middle column 7.
    const int heights[6] = {10, 8, 9, 6, 7, 4};
    for (size_t i = 0; i < places.size(); ++i) {
        // Panpot 0..127 maps to columns 1..14; e.g. divergent with six pipes gives places 63, 63,
        // 42, 84, 21, 105 and columns 7, 7, 5, 9, 3, 11.
        const int x = 1 + places[i] * 13 / 127;
        // Divergent is tallest at column 7 (10 - |x - 7|, since 3 * a / 3 is a) and convergent
        // shortest there (3 + |x - 7|); the clamp keeps each pipe 2..10 pixels above the base
        // line.
        const int h =
            style == BalanceDivergent || style == BalanceConvergent
                ? (style == BalanceDivergent ? 10 - 3 * std::abs(x - 7) / 3 : 3 + std::abs(x - 7))
                : heights[i];
        dc.DrawLine(x, 10, x, 10 - std::clamp(h, 2, 10));
    }
    // Releases the bitmap from the memory DC before it is returned.
    dc.SelectObject(wxNullBitmap);
    return bitmap;
}

// A style box as wide as the toolkit draws it. GTK puts each entry's picture
// beside its text, but the framework's best width counts the text and the
// arrow only: a box laid out at that width is narrower than GTK's minimum,
// and GTK then draws the closed box shifted left, cutting its border and the
// front of the picture.
//
// A read-only box has no text entry, yet the framework hands every key
// pressed on it to an entry's input method, and GTK logs a complaint for each
// key. The box keeps its keys from that path; GTK itself still chooses with
// the arrows, Home and End, and a letter chooses the next style whose name
// begins with it, as in a list.
class StyleBox : public wxBitmapComboBox {
public:
    StyleBox(wxWindow* parent, int id)
        : wxBitmapComboBox(parent, id, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0, nullptr,
                           wxCB_READONLY)
    {
        Bind(wxEVT_CHAR, &StyleBox::OnChar, this);
    }

protected:
    wxSize DoGetBestSize() const override
    {
        wxSize best = wxBitmapComboBox::DoGetBestSize();
#ifdef __WXGTK__
        best.IncTo(GTKGetPreferredSize(m_widget));
#endif
        return best;
    }

#ifdef __WXGTK__
    int GTKIMFilterKeypress(GdkEventKey* event) const override
    {
        return GetEntry() != nullptr ? wxBitmapComboBox::GTKIMFilterKeypress(event) : 0;
    }
#endif

private:
    void OnChar(wxKeyEvent& event)
    {
        const wxChar typed = event.GetUnicodeKey();
        const int count = static_cast<int>(GetCount());
        // Only a plain letter or digit is handled here; any other key, and any key on an empty
        // box, goes on to GTK's own handling through Skip.
        if (typed == WXK_NONE || !wxIsalnum(typed) || event.HasAnyModifiers() || count == 0) {
            event.Skip();
            return;
        }
        const wxString initial = wxString(typed).Lower();
        // The search starts after the current item and wraps; with no selection (-1) it starts at
        // item 0. With the English names, on "middle" (1) an 'h' picks "half left" (2), a second
        // 'h' "half right" (3), and a third wraps back to 2.
        const int from = std::max(GetSelection(), -1);
        // A letter that matches no item is consumed without any change.
        for (int step = 1; step <= count; ++step) {
            const int item = (from + step) % count;
            if (!GetString(item).Lower().StartsWith(initial))
                continue;
            // SetSelection raises no event of its own, so the choice is sent as a combobox event
            // to reach OnStyle; when the only match is already selected, nothing is sent.
            if (item != GetSelection()) {
                SetSelection(item);
                wxCommandEvent chosen(wxEVT_COMBOBOX, GetId());
                chosen.SetInt(item);
                chosen.SetString(GetString(item));
                chosen.SetEventObject(this);
                ProcessWindowEvent(chosen);
            }
            return;
        }
    }
};

// The "Left", "Mid" and "Right" labels over a slider column.
wxSizer* EdgeLabels(wxWindow* parent)
{
    // Three cells of equal proportion, so that when the row is stretched the labels sit at the
    // slider column's left end, middle and right end.
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(parent, wxID_ANY, _("Left")), 1, wxALIGN_LEFT);
    row->Add(new wxStaticText(parent, wxID_ANY, _("Mid"), wxDefaultPosition, wxDefaultSize,
                              wxALIGN_CENTRE_HORIZONTAL),
             1);
    row->Add(new wxStaticText(parent, wxID_ANY, _("Right"), wxDefaultPosition, wxDefaultSize,
                              wxALIGN_RIGHT),
             1);
    return row;
}

} // namespace

// Shared by every instance and by ApplyStyleToStop; the constructor reloads them from the store
// and the destructor stores them.
int BalancesDlg::left = DefaultLeft;
int BalancesDlg::right = DefaultRight;

// clang-format off
wxBEGIN_EVENT_TABLE(BalancesDlg, wxPropertySheetDialog)
    EVT_BUTTON(wxID_OK, BalancesDlg::OnOK)
    EVT_SPINCTRL(wxID_ANY, BalancesDlg::OnSpin)
    EVT_SLIDER(wxID_ANY, BalancesDlg::OnSlider)
    EVT_COMBOBOX(wxID_ANY, BalancesDlg::OnStyle)
wxEND_EVENT_TABLE()
    // clang-format on

    BalanceStyle BalancesDlg::Classify(const std::vector<int16_t>& p)
{
    const int n = static_cast<int>(p.size());
    // An empty list counts as full left, before any test reads p[0].
    if (n == 0)
        return BalanceFullLeft;
    auto all = [&](auto predicate) { return std::all_of(p.begin(), p.end(), predicate); };
    // Tower is tested first because a tower also passes the divergent path test: {0, 127, 0, 127}
    // read along 3, 1, 0, 2 falls from 127 to 0. Values must alternate between at most 50 and at
    // least 77, starting on either side.
    if (n >= 2) {
        bool tower = true;
        const bool lowFirst = p[0] <= 50;
        for (int i = 0; i < n && tower; ++i) {
            const bool low = (i % 2 == 0) == lowFirst;
            tower = low ? p[i] <= 50 : p[i] >= 77;
        }
        if (tower)
            return BalanceTower;
    }
    if (n >= 3) {
        // Divergent path: the indices of the last index's parity from the end down, then the other
        // parity upward. For n = 6 that is 5, 3, 1, 0, 2, 4, along which Arrange's divergent
        // values 105, 84, 63, 63, 42, 21 fall.
        std::vector<int> path;
        for (int i = n - 1; i >= 0; i -= 2)
            path.push_back(i);
        for (int i = (n - 1) % 2 == 0 ? 1 : 0; i < n; i += 2)
            path.push_back(i);
        if (Monotonic(p, path))
            return BalanceDivergent;
        // Convergent path: even indices upward, then the odd ones from the last downward; n = 6
        // gives 0, 2, 4, 5, 3, 1.
        path.clear();
        for (int i = 0; i < n; i += 2)
            path.push_back(i);
        for (int i = (n - 1) % 2 == 1 ? n - 1 : n - 2; i >= 1; i -= 2)
            path.push_back(i);
        if (Monotonic(p, path))
            return BalanceConvergent;
    }
    // A band matches only when every value lies in it; the four bands split 0..127 at 24/25,
    // 50/51, 76/77 and 102/103, and the middle range is left to the last test.
    auto band = [&](int low, int high) {
        return p[0] >= low && p[0] <= high && all([&](int v) { return v >= low && v <= high; });
    };
    if (band(0, 24))
        return BalanceFullLeft;
    if (band(103, 127))
        return BalanceFullRight;
    if (band(25, 50))
        return BalanceHalfLeft;
    if (band(77, 102))
        return BalanceHalfRight;
    bool rises = true;
    bool falls = true;
    for (int i = 1; i < n; ++i) {
        rises = rises && p[i] >= p[i - 1];
        falls = falls && p[i] <= p[i - 1];
    }
    // Linear and inverse need a non-decreasing or non-increasing run whose ends differ; an
    // all-equal list inside 51..76 misses both and becomes Middle, and anything left over is
    // Custom.
    if (p[0] < p[n - 1] && rises)
        return BalanceLinear;
    if (p[0] > p[n - 1] && falls)
        return BalanceInverse;
    if (all([](int v) { return v >= 51 && v <= 76; }))
        return BalanceMiddle;
    return BalanceCustom;
}

void BalancesDlg::Arrange(std::vector<int16_t>& p, int style, int L, int R)
{
    const int n = static_cast<int>(p.size());
    if (n == 0 || style < BalanceMiddle || style > BalanceTower)
        return;
    // M, HL and HR are the middle and the quarter points between the edges, D is the half width
    // and h is half the count rounded up; with L = 25 and R = 103 they are 64, 44, 83, 39.
    const int M = (L + R) / 2;
    const int HL = (3 * L + R) / 4;
    const int HR = (L + 3 * R) / 4;
    const int D = R - M;
    const int h = (n + 1) / 2;
    for (int i = 0; i < n; ++i) {
        // s sends even indices left of the middle and odd ones right of it for the c/cis styles.
        const int s = i % 2 == 0 ? -1 : 1;
        int v = 0;
        switch (style) {
        case BalanceMiddle:
            v = M;
            break;
        case BalanceHalfLeft:
            v = HL;
            break;
        case BalanceHalfRight:
            v = HR;
            break;
        case BalanceFullLeft:
            v = L;
            break;
        case BalanceFullRight:
            v = R;
            break;
        case BalanceLinear:
            // Linear steps by (R - L) / n from L and stops one step short of R: n = 4, L = 0, R =
            // 127 gives 0, 31, 63, 95. Inverse starts at R and gives 127, 95, 63, 31.
            v = L + (i * (R - L)) / n;
            break;
        case BalanceInverse:
            v = L + ((n - i) * (R - L)) / n;
            break;
        case BalanceDivergent:
            // Pairs of pipes step outward from M by D / h each: six pipes between 0 and 127 give
            // 63, 63, 42, 84, 21, 105. Convergent counts the steps from the other end, so its
            // outermost pair comes first.
            v = M + (s * (i / 2) * D) / h;
            break;
        case BalanceConvergent:
            v = M + (s * ((n - i) / 2) * D) / h;
            break;
        case BalanceTower:
            v = i % 2 == 0 ? L : R;
            break;
        default:
            break;
        }
        p[i] = static_cast<int16_t>(v);
    }
}

BalanceStyle BalancesDlg::ClassifyStop(const OrgStopCommon& stop)
{
    return Classify(stop.PipePanpot);
}

void BalancesDlg::ApplyStyleToStop(OrgStopCommon& stop, int style)
{
    // Custom, a style out of range and a stop without pipes all leave the stop untouched.
    if (stop.PipePanpot.empty() || style < BalanceMiddle || style > BalanceTower)
        return;
    // Work on a copy sized before the lock; the lock only swaps values.
    std::vector<int16_t> arranged(stop.PipePanpot.size());
    Arrange(arranged, style, left, right);
    MidiLock lock;
    // Only values are copied, so the list keeps its length and the stop still passes ForEachStop's
    // length test afterwards.
    std::copy(arranged.begin(), arranged.end(), stop.PipePanpot.begin());
}

BalancesDlg::BalancesDlg(wxWindow* parent)
{
    Create(parent, wxID_ANY, _("Balance setup"), wxDefaultPosition, wxDefaultSize,
           wxDEFAULT_DIALOG_STYLE);
    const OrgConfig* config = g_orgConfig;
    // A negative stored edge means none is stored, and the default is used instead.
    const int storedLeft = config != nullptr ? config->GetBalanceLeft() : -1;
    const int storedRight = config != nullptr ? config->GetBalanceRight() : -1;
    left = storedLeft < 0 ? DefaultLeft : storedLeft;
    right = storedRight < 0 ? DefaultRight : storedRight;

    wxBookCtrlBase* book = GetBookCtrl();
    auto* balancePage = new wxPanel(book, wxID_ANY);
    auto* settingsPage = new wxPanel(book, wxID_ANY);
    book->AddPage(balancePage, _("Balance"));
    book->AddPage(settingsPage, _("Settings"));
    CreateButtons(wxOK | wxCANCEL);

    // busy stays set while the controls are built and selected, so the handlers ignore any event
    // the building raises.
    busy = true;
    // "Balance": one row per windchest group.
    auto* grid = new wxFlexGridSizer(4, 5, 5);
    grid->Add(new wxStaticText(balancePage, wxID_ANY, wxEmptyString));
    grid->Add(new wxStaticText(balancePage, wxID_ANY, wxEmptyString));
    grid->Add(EdgeLabels(balancePage), 0, wxEXPAND);
    grid->Add(new wxStaticText(balancePage, wxID_ANY, _("Style")), 0, wxALIGN_CENTER_HORIZONTAL);
    for (int w = 1; w <= GroupCount(); ++w) {
        OrgWindchest* chest = theOrgan->Windchests[w].get();
        // A missing windchest shows 50 % and still gets controls, but ValueChanged writes nothing
        // to it.
        const int percent = chest != nullptr ? ToPercent(chest->Panpot) : 50;
        grid->Add(new wxStaticText(balancePage, wxID_ANY,
                                   chest != nullptr ? chest->GetPlainName() : wxString()),
                  0, wxALIGN_CENTER_VERTICAL);
        auto* spin = new wxSpinCtrl(balancePage, IdGroupSpin + w, wxEmptyString, wxDefaultPosition,
                                    wxDefaultSize, wxSP_ARROW_KEYS, 0, 100, percent);
        auto* slider = new wxSlider(balancePage, IdGroupSpin + w + SliderOffset, percent, 0, 100,
                                    wxDefaultPosition, wxSize(200, -1));
        auto* box = new StyleBox(balancePage, IdStyle + w);
        for (int s = 0; s < BalanceStyleCount; ++s)
            box->Append(wxGetTranslation(styleNames[s]), StylePicture(s));
        // The box preselects a style only when every stop on the group classifies the same and
        // none is custom; a group without stops shows custom.
        bool any = false;
        bool mixed = false;
        BalanceStyle first = BalanceCustom;
        ForEachStop([&](OrgStop& stop) {
            if (stop.WindchestGroup != w)
                return;
            const BalanceStyle style = ClassifyStop(stop);
            if (!any)
                first = style;
            else if (style != first)
                mixed = true;
            if (style == BalanceCustom)
                mixed = true;
            any = true;
        });
        box->SetSelection(any && !mixed ? first : BalanceCustom);
        // Controls are kept at id - 100: spins at 1..14, sliders at 15..28 and style boxes at
        // 29..40.
        controls[IdGroupSpin + w - 100] = spin;
        controls[IdGroupSpin + w + SliderOffset - 100] = slider;
        controls[IdStyle + w - 100] = box;
        grid->Add(spin, 0, wxALIGN_CENTER_VERTICAL);
        grid->Add(slider, 0, wxALIGN_CENTER_VERTICAL);
        grid->Add(box, 0, wxALIGN_CENTER_VERTICAL);
    }
    auto* balanceSizer = new wxBoxSizer(wxVERTICAL);
    balanceSizer->Add(grid, 0, wxALL, 5);
    balancePage->SetSizer(balanceSizer);

    // "Settings": the two edges.
    auto* edges = new wxFlexGridSizer(3, 5, 5);
    edges->Add(new wxStaticText(settingsPage, wxID_ANY, wxEmptyString));
    edges->Add(new wxStaticText(settingsPage, wxID_ANY, wxEmptyString));
    edges->Add(EdgeLabels(settingsPage), 0, wxEXPAND);
    const struct {
        const char* label;
        int id;
        int value;
    } edgeRows[2] = {{"Left edge:", IdLeftSpin, left}, {"Right edge:", IdRightSpin, right}};
    // The edge labels are translated at run time from the table's text.
    for (const auto& row : edgeRows) {
        edges->Add(new wxStaticText(settingsPage, wxID_ANY, wxGetTranslation(row.label)), 0,
                   wxALIGN_CENTER_VERTICAL);
        auto* spin = new wxSpinCtrl(settingsPage, row.id, wxEmptyString, wxDefaultPosition,
                                    wxDefaultSize, wxSP_ARROW_KEYS, 0, 100, ToPercent(row.value));
        auto* slider = new wxSlider(settingsPage, row.id + SliderOffset, ToPercent(row.value), 0,
                                    100, wxDefaultPosition, wxSize(200, -1));
        controls[row.id - 100] = spin;
        controls[row.id + SliderOffset - 100] = slider;
        edges->Add(spin, 0, wxALIGN_CENTER_VERTICAL);
        edges->Add(slider, 0, wxALIGN_CENTER_VERTICAL);
    }
    auto* settingsSizer = new wxBoxSizer(wxVERTICAL);
    settingsSizer->Add(edges, 0, wxALL, 5);
    settingsSizer->Add(new wxStaticText(settingsPage, wxID_ANY,
                                        _("First modify these parameters, then select new style "
                                          "on the previous page.")),
                       0, wxALL, 5);
    settingsPage->SetSizer(settingsSizer);
    busy = false;

    LayoutDialog();
    // The backup is taken after building, so destruction without OK restores the panpots the organ
    // had when the dialog opened.
    SaveBackup();
}

BalancesDlg::~BalancesDlg()
{
    // The edges are stored on OK and on Cancel alike.
    if (g_orgConfig != nullptr) {
        g_orgConfig->SetBalanceLeft(left);
        g_orgConfig->SetBalanceRight(right);
    }
    // After OK the backup holds the state at OK, so this write changes nothing.
    if (theOrgan != nullptr)
        RestoreBackup();
}

void BalancesDlg::SaveBackup()
{
    backup.clear();
    if (theOrgan == nullptr)
        return;
    const int groups = GroupCount();
    // Layout: one value per shown group (64 for an empty slot), then each matched stop's pipe
    // panpots in ForEachStop order; RestoreBackup reads them back in the same order.
    for (int w = 1; w <= groups; ++w) {
        const OrgWindchest* chest = theOrgan->Windchests[w].get();
        backup.push_back(chest != nullptr ? int32_t(chest->Panpot) : 64);
    }
    ForEachStop([this](OrgStop& stop) {
        backup.insert(backup.end(), stop.PipePanpot.begin(), stop.PipePanpot.end());
    });
}

void BalancesDlg::RestoreBackup() const
{
    if (theOrgan == nullptr || backup.empty())
        return;
    size_t k = 0;
    const int groups = GroupCount();
    // k moves on for an empty slot too, matching the 64 stored for it, so the stop values stay
    // aligned.
    for (int w = 1; w <= groups && k < backup.size(); ++w, ++k)
        if (OrgWindchest* chest = theOrgan->Windchests[w].get())
            chest->Panpot = backup[k];
    MidiLock lock;
    ForEachStop([this, &k](OrgStop& stop) {
        // The check on k stops the copy if the stops now hold more pipes than were saved.
        for (int16_t& pan : stop.PipePanpot)
            if (k < backup.size())
                pan = static_cast<int16_t>(backup[k++]);
    });
}

void BalancesDlg::ValueChanged(int id, int percent)
{
    // Spins have ids 101..114 and their sliders ids 14 higher, so a spin's partner is id + 14 and
    // a slider's is id - 14; e.g. group 3's slider (117) updates spin 103.
    const int partner =
        id >= IdGroupSpin + 1 && id <= IdRightSpin ? id + SliderOffset : id - SliderOffset;
    // This guards the controls index, and dynamic_cast tells which setter the partner needs. The
    // caller has set busy, so any event the update raises is ignored.
    if (partner >= 100 && partner <= 140) {
        if (auto* spin = dynamic_cast<wxSpinCtrl*>(controls[partner - 100]))
            spin->SetValue(percent);
        else if (auto* slider = dynamic_cast<wxSlider*>(controls[partner - 100]))
            slider->SetValue(percent);
    }
    // E.g. 50 % becomes (50 * 127 + 50) / 100 = 64, and ToPercent(64) gives 50 back.
    const int value = FromPercent(percent);
    const int spinId = std::min(id, partner);
    // A group's value goes into its windchest at once. An edge only changes the statics, which
    // later style choices use; no stop is rearranged.
    if (spinId >= IdGroupSpin + 1 && spinId <= IdGroupSpin + MaxGroups) {
        const int w = spinId - IdGroupSpin;
        if (theOrgan != nullptr && w <= GroupCount() && theOrgan->Windchests[w])
            theOrgan->Windchests[w]->Panpot = value;
    } else if (spinId == IdLeftSpin) {
        left = value;
    } else if (spinId == IdRightSpin) {
        right = value;
    }
}

void BalancesDlg::OnSpin(wxSpinEvent& event)
{
    if (busy)
        return;
    // The value is read from the control found by the event's id.
    auto* spin = dynamic_cast<wxSpinCtrl*>(FindWindow(event.GetId()));
    if (spin == nullptr)
        return;
    busy = true;
    ValueChanged(event.GetId(), spin->GetValue());
    busy = false;
}

void BalancesDlg::OnSlider(wxCommandEvent& event)
{
    if (busy)
        return;
    auto* slider = dynamic_cast<wxSlider*>(FindWindow(event.GetId()));
    if (slider == nullptr)
        return;
    busy = true;
    ValueChanged(event.GetId(), slider->GetValue());
    busy = false;
}

void BalancesDlg::OnStyle(wxCommandEvent& event)
{
    if (busy)
        return;
    auto* box = dynamic_cast<wxBitmapComboBox*>(FindWindow(event.GetId()));
    if (box == nullptr)
        return;
    const int style = box->GetSelection();
    // Custom (0) has no arrangement, so choosing it leaves every stop as it is.
    if (style < BalanceMiddle || style > BalanceTower || theOrgan == nullptr)
        return;
    // Style box 128 + w belongs to group w.
    const int group = event.GetId() - IdStyle;
    busy = true;
    ForEachStop([&](OrgStop& stop) {
        if (stop.WindchestGroup == group)
            ApplyStyleToStop(stop, style);
    });
    busy = false;
}

void BalancesDlg::OnOK(wxCommandEvent& event)
{
    // The current state becomes the backup, so the destructor's restore keeps it.
    SaveBackup();
    if (theOrgan != nullptr)
        if (OrgFrameLink* frame = GetOrgFrameLink())
            frame->SetModified(true, false);
    // Skip lets the dialog's default OK handling close it.
    event.Skip();
}
