/*
 * Edits the envelope words of the loaded organ's stops for a scope set by four radio buttons and
 * three cascading choices. SetScope fills the choices down to the chosen level, and ShowValues
 * reads the words in scope into the spins; a spin shows empty where the pipes differ. OnSpin
 * writes the spin values into every word in scope under the MIDI lock. SaveEnvelopes copies every
 * word of divisions firstDivision_..lastDivision_ into kept_ at construction and on OK. The
 * destructor writes kept_ back in the same walk order, so both walks must visit pipes identically.
 */
#include "intonation/ADSRDlg.h"

#include "foundation/MidiCriticalSection.h"
#include "model/OrgManual.h"
#include "model/OrgModel.h"
#include "model/OrgStop.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/intl.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include <algorithm>

namespace {

// Bit positions of the attack and decay bytes. Release is the byte at shift 0.
constexpr uint32_t AttackShift = 24;
constexpr uint32_t DecayShift = 16;
constexpr uint32_t FieldMask = 0xFF;

// Takes the 8-bit field at `shift`. For example, Field(0x1A2B3C4D, 24) gives 0x1A, which is 26.
int Field(uint32_t word, uint32_t shift)
{
    return static_cast<int>((word >> shift) & FieldMask);
}

// Clears only the 8 bits at `shift` and ORs in the low byte of `value`. Every other bit, including
// bits 8..15, is kept. A value above 255 wraps; 300 stores 44.
uint32_t WithField(uint32_t word, uint32_t shift, int value)
{
    return (word & ~(FieldMask << shift)) | ((static_cast<uint32_t>(value) & FieldMask) << shift);
}

// Requires theOrganModel to be set. RestoreEnvelopes checks this itself before calling.
OrgModel& Organ()
{
    return *theOrganModel;
}

// The pipes of a stop that carry an envelope word.
int WordCount(const OrgStop& stop)
{
    // Only pipes that are both logical and present in ADSR count. An ADSR shorter than
    // NumberOfLogicalPipes caps the count, and a negative pipe count gives 0.
    return std::max(0,
                    std::min<int>(stop.NumberOfLogicalPipes, static_cast<int>(stop.ADSR.size())));
}

// The label parts, control id, and maximum, step and initial value of one spin. The minimum is 0
// for all three.
struct SpinSpec {
    const char* letter;
    const char* name;
    const char* range;
    int id;
    double maximum, increment, initial;
};
// Listed in the order attack, decay, release, which the constructor's `targets` array relies on.
const SpinSpec spinSpecs[3] = {
    {"A", "(attack)", " 0..500%:", ADSRDlg::IdAttack, 500, 2, 100},
    {"D", "(decay)", " 0..2500ms:", ADSRDlg::IdDecay, 2500, 10, 1000},
    {"R", "(release)", " 0..2500ms:", ADSRDlg::IdRelease, 2500, 10, 0},
};

} // namespace

ADSRDlg::ADSRDlg(wxWindow* parent, int division, int stop, int pipe)
    : wxDialog(parent, wxID_ANY, _("Envelope settings"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE, "dialog")
{
    const OrgModel& organ = Organ();
    // At most divisions 0..6 are used. If FirstManual is greater than the clamped LastManual,
    // every division loop is empty.
    firstDivision_ = std::max<int>(organ.FirstManual, 0);
    lastDivision_ = std::min<int>(organ.LastManual, 6);

    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* scopes = new wxFlexGridSizer(2, 5, 5);
    scopes->AddGrowableCol(1);
    const char* labels[4] = {"All envelopes", "One manual:", "One stop:", "One pipe:"};
    // The "All envelopes" row has no choice. Its null slot is never dereferenced, because i == 0
    // continues before the choice is made.
    wxChoice** choices[4] = {nullptr, &manualChoice_, &stopChoice_, &pipeChoice_};
    for (int i = 0; i < 4; ++i) {
        // Radio ids run IdAll..IdAll+3 in scope order, which OnScopeRadio relies on when it
        // subtracts IdAll. wxRB_GROUP on the first button makes the four exclusive.
        scopes_[i] = new wxRadioButton(this, IdAll + i, wxGetTranslation(labels[i]),
                                       wxDefaultPosition, wxDefaultSize, i == 0 ? wxRB_GROUP : 0);
        scopes->Add(scopes_[i], 0, wxALL | (i == 0 ? 0 : wxALIGN_CENTER_VERTICAL), 2);
        if (i == 0) {
            // An empty text fills the choice column of the first row, so each later row pairs a
            // radio button with its choice.
            scopes->Add(new wxStaticText(this, wxID_ANY, wxString()));
            continue;
        }
        *choices[i] = new wxChoice(this, IdManualChoice + i - 1);
        scopes->Add(*choices[i], 1, wxEXPAND | wxALIGN_CENTER_VERTICAL | wxALL, 2);
    }
    top->Add(scopes, 0, wxALL | wxEXPAND, 5);

    auto* lower = new wxBoxSizer(wxHORIZONTAL);
    auto* spins = new wxFlexGridSizer(2, 5, 5);
    wxSpinCtrlDouble** targets[3] = {&attack_, &decay_, &release_};
    for (int i = 0; i < 3; ++i) {
        const SpinSpec& spec = spinSpecs[i];
        // For example, "A (attack) 0..500%:", with only the name translated.
        const wxString label =
            wxString(spec.letter) + " " + wxGetTranslation(spec.name) + spec.range;
        spins->Add(new wxStaticText(this, wxID_ANY, label), 0,
                   wxALL | wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL, 2);
        auto* spin =
            new wxSpinCtrlDouble(this, spec.id, wxString(), wxDefaultPosition, wxDefaultSize,
                                 wxSP_ARROW_KEYS, 0, spec.maximum, spec.initial, spec.increment);
        // The spins hold doubles but show whole numbers. OnSpin truncates their values to ints
        // anyway.
        spin->SetDigits(0);
        *targets[i] = spin;
        spins->Add(spin, 0, wxALL | wxALIGN_CENTER_VERTICAL, 2);
    }
    lower->Add(spins, 0, wxALL | wxALIGN_CENTER_VERTICAL, 2);
    lower->Add(new wxStaticBitmap(this, wxID_ANY, EnvelopePicture()), 0,
               wxALL | wxALIGN_CENTER_VERTICAL, 2);
    top->Add(lower, 0, wxALL, 5);
    top->Add(CreateSeparatedButtonSizer(wxOK | wxCANCEL), 0, wxALL | wxEXPAND, 5);
    SetSizerAndFit(top);

    // Each range bind relies on the enum's ids being consecutive.
    Bind(wxEVT_RADIOBUTTON, &ADSRDlg::OnScopeRadio, this, IdAll, IdOnePipe);
    Bind(wxEVT_CHOICE, &ADSRDlg::OnScopeChoice, this, IdManualChoice, IdPipeChoice);
    Bind(wxEVT_SPINCTRLDOUBLE, &ADSRDlg::OnSpin, this, IdAttack, IdRelease);
    Bind(wxEVT_BUTTON, &ADSRDlg::OnOK, this, wxID_OK);
    // Focus loss is bound on each spin itself, because wxFocusEvent does not propagate to the
    // parent dialog.
    for (wxSpinCtrlDouble* spin : {attack_, decay_, release_})
        spin->Bind(wxEVT_KILL_FOCUS, &ADSRDlg::OnSpinFocusLost, this);

    // manual_ is a position in the manual choice. A division of 3 with firstDivision_ 1 gives 2. A
    // negative division is reset to 0 below.
    manual_ = division - firstDivision_;
    stop_ = stop;
    pipe_ = pipe;
    // Taken before any change, so kept_ holds the words as found. Unless OK saves again, the
    // destructor puts these back.
    SaveEnvelopes();
    // The scope is the level above the first unchosen index. For example, (2, -1, -1) gives scope
    // 1 with stop_ and pipe_ set to 0, and (2, 5, 7) gives scope 3.
    if (division < 0) {
        SetScope(0);
        manual_ = stop_ = pipe_ = 0;
    } else if (stop < 0) {
        SetScope(1);
        stop_ = pipe_ = 0;
    } else if (pipe < 0) {
        SetScope(2);
        pipe_ = 0;
    } else {
        SetScope(3);
    }
}

ADSRDlg::~ADSRDlg()
{
    // Runs on every way out. After OK, kept_ already holds the accepted words, so this writes back
    // the same values.
    RestoreEnvelopes();
}

wxBitmap ADSRDlg::EnvelopePicture()
{
    // Drawn on a key colour that becomes transparent.
    const wxColour key(255, 0, 255);
    // A 24-bit canvas with no alpha channel. Transparency is added from the key colour after
    // drawing.
    wxBitmap canvas(218, 153, 24);
    {
        wxMemoryDC dc(canvas);
        dc.SetBackground(wxBrush(key));
        dc.Clear();
        dc.SetFont(wxFont(7, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL));
        // Pixel layout within the 218x153 canvas. y grows downward, so the peak at 18 is drawn
        // above the sustain at 70 and the base at 128.
        const int base = 128, sustain = 70, peak = 18;
        const int x0 = 10, xAttack = 10, xDecay = 60, xRelease = 160, xEnd = 205;
        // Base line.
        dc.SetPen(wxPen(wxColour(230, 200, 0), 2));
        dc.DrawLine(4, base, 214, base);
        // The envelope: up, down to the sustain, level, down to the base.
        dc.SetPen(wxPen(wxColour(0, 0, 220), 2));
        dc.DrawLine(x0, base, xAttack, peak);
        dc.DrawLine(xAttack, peak, xDecay, sustain);
        dc.DrawLine(xDecay, sustain, xRelease, sustain);
        dc.DrawLine(xRelease, sustain, xEnd, base);
        // Arrows marking the parts.
        dc.SetPen(wxPen(wxColour(0, 160, 0), 1));
        // Draws a horizontal line from xa to xb with a two-stroke arrowhead at each end.
        const auto arrow = [&dc](int xa, int xb, int y) {
            dc.DrawLine(xa, y, xb, y);
            dc.DrawLine(xa, y, xa + 4, y - 3);
            dc.DrawLine(xa, y, xa + 4, y + 3);
            dc.DrawLine(xb, y, xb - 4, y - 3);
            dc.DrawLine(xb, y, xb - 4, y + 3);
        };
        arrow(xAttack, xDecay, base + 8);
        arrow(xDecay, xRelease, base + 8);
        arrow(xRelease, xEnd, base + 8);
        // A vertical marker 3 pixels right of the attack line, from the peak down to the base.
        dc.DrawLine(xAttack + 3, peak, xAttack + 3, base);
        dc.SetTextForeground(wxColour(0, 120, 0));
        dc.DrawText("Attack (0..500%)", 16, 2);
        dc.DrawText("Decay (0..2500ms)", 16, base + 12);
        dc.DrawText("Sustain", 92, sustain - 14);
        dc.DrawText("100%", 166, sustain - 14);
        dc.DrawText("Release (0..2500ms)", 110, base + 12);
        // Releases the bitmap from the DC before the DC's scope ends and before ConvertToImage
        // reads the finished drawing.
        dc.SelectObject(wxNullBitmap);
    }
    wxImage image = canvas.ConvertToImage();
    // The key colour becomes the mask. InitAlpha then turns the masked pixels into fully
    // transparent alpha.
    image.SetMaskColour(key.Red(), key.Green(), key.Blue());
    image.InitAlpha();
    return wxBitmap(image);
}

// Reads the radio buttons and the choices' current selections, not manual_/stop_/pipe_. In
// visitStops, a stop of -1 visits every stop and a pipe of -1 visits [0, count). Null stops are
// skipped, and so is a pipe index at or beyond the stop's word count, so the spins can end up
// disabled for a listed pipe.
template <typename Visit> void ADSRDlg::ForEachPipeInScope(Visit visit) const
{
    OrgModel& organ = Organ();
    const auto visitStops = [&](OrgManual& manual, int stop, int pipe) {
        for (size_t s = 0; s < manual.stops.size(); ++s) {
            if (stop >= 0 && static_cast<int>(s) != stop)
                continue;
            OrgStop* st = manual.stops[s].get();
            if (st == nullptr)
                continue;
            const int count = WordCount(*st);
            if (pipe < 0)
                visit(*st, 0, count);
            else if (pipe < count)
                visit(*st, pipe, pipe + 1);
        }
    };
    // In "All envelopes", every division in range is visited whatever the choices hold.
    if (scopes_[0]->GetValue()) {
        for (int d = firstDivision_; d <= lastDivision_; ++d)
            visitStops(organ.Manuals[d], -1, -1);
        return;
    }
    const int selection = manualChoice_->GetSelection();
    const int division = firstDivision_ + selection;
    // With no manual selected, or a position past lastDivision_, nothing is visited.
    if (selection < 0 || division > lastDivision_)
        return;
    OrgManual& manual = organ.Manuals[division];
    if (scopes_[1]->GetValue()) {
        visitStops(manual, -1, -1);
        return;
    }
    const int stop = stopChoice_->GetSelection();
    if (scopes_[2]->GetValue()) {
        visitStops(manual, stop, -1);
        return;
    }
    // One-pipe scope visits the selected stop with a one-pipe range.
    visitStops(manual, stop, pipeChoice_->GetSelection());
}

void ADSRDlg::SetScope(int scope)
{
    // An out-of-range scope is clamped, so 7 acts as 3 and -1 as 0.
    scope = std::clamp(scope, 0, 3);
    scopes_[scope]->SetValue(true);
    const auto empty = [](wxChoice* choice) {
        choice->Clear();
        choice->Disable();
    };
    const auto select = [](wxChoice* choice, int index) {
        choice->Enable();
        if (index >= 0 && static_cast<unsigned>(index) < choice->GetCount())
            choice->SetSelection(index);
    };
    // Each choice at or above the scope level is refilled and set to the remembered position. When
    // that position is out of range, the Fill function's selection of entry 0 stands. The choices
    // below the scope level are cleared and disabled.
    if (scope >= 1) {
        FillManualChoice();
        select(manualChoice_, manual_);
    } else {
        empty(manualChoice_);
    }
    // Computed even in scope 0. The Fill functions leave their choice empty for a division out of
    // range.
    const int division = firstDivision_ + manual_;
    if (scope >= 2) {
        FillStopChoice(division);
        select(stopChoice_, stop_);
    } else {
        empty(stopChoice_);
    }
    if (scope >= 3) {
        FillPipeChoice(division, stop_);
        select(pipeChoice_, pipe_);
    } else {
        empty(pipeChoice_);
    }
    ShowValues();
}

void ADSRDlg::FillManualChoice()
{
    // Entries follow divisions in order, so entry i is division firstDivision_ + i.
    manualChoice_->Clear();
    for (int d = firstDivision_; d <= lastDivision_; ++d)
        manualChoice_->Append(Organ().Manuals[d].GetPlainName());
    if (manualChoice_->GetCount() > 0)
        manualChoice_->SetSelection(0);
}

void ADSRDlg::FillStopChoice(int division)
{
    stopChoice_->Clear();
    if (division < firstDivision_ || division > lastDivision_)
        return;
    for (const auto& stop : Organ().Manuals[division].stops)
        stopChoice_->Append(stop ? stop->GetPlainName() : wxString());
    if (stopChoice_->GetCount() > 0)
        stopChoice_->SetSelection(0);
}

void ADSRDlg::FillPipeChoice(int division, int stop)
{
    pipeChoice_->Clear();
    if (division < firstDivision_ || division > lastDivision_)
        return;
    const auto& stops = Organ().Manuals[division].stops;
    if (stop < 0 || static_cast<size_t>(stop) >= stops.size() || !stops[stop])
        return;
    const OrgStop& st = *stops[static_cast<size_t>(stop)];
    // One entry per logical pipe, numbered from 1. For example, pipe 0 reads "001. " followed by
    // its note name and file; a pipe beyond Pipe.size() shows no file.
    for (int k = 0; k < st.NumberOfLogicalPipes; ++k) {
        const wxString file = static_cast<size_t>(k) < st.Pipe.size() ? st.Pipe[k] : wxString();
        pipeChoice_->Append(wxString::Format("%03d. ", k + 1) + st.GetPipeNoteName(k) + " " + file);
    }
    if (pipeChoice_->GetCount() > 0)
        pipeChoice_->SetSelection(0);
}

void ADSRDlg::ShowValues()
{
    // The first word in scope is the reference. A later word whose field differs sets that field's
    // flag, so each field is judged separately.
    attackDiffers_ = decayDiffers_ = releaseDiffers_ = false;
    bool any = false;
    int attack = 0, decay = 0, release = 0;
    ForEachPipeInScope([&](OrgStop& stop, int first, int end) {
        for (int p = first; p < end; ++p) {
            const uint32_t word = stop.ADSR[static_cast<size_t>(p)];
            if (!any) {
                any = true;
                attack = Field(word, AttackShift);
                decay = Field(word, DecayShift);
                release = Field(word, 0);
                continue;
            }
            attackDiffers_ |= Field(word, AttackShift) != attack;
            decayDiffers_ |= Field(word, DecayShift) != decay;
            releaseDiffers_ |= Field(word, 0) != release;
        }
    });
    // The spins are enabled only if the scope holds at least one word.
    for (wxSpinCtrlDouble* spin : {attack_, decay_, release_})
        spin->Enable(any);
    if (!any) {
        // Nothing in scope to show or to change.
        attack_->SetValue(100);
        // These match the spins' initial values in spinSpecs.
        decay_->SetValue(1000);
        release_->SetValue(0);
        return;
    }
    // An empty text says the pipes in scope differ.
    // An empty text says the pipes in scope differ. The value under it is
    // the minimum, the number the toolkit reads from an empty text when the
    // focus leaves the spin: so leaving it changes no value and writes no
    // pipe.
    const auto show = [](wxSpinCtrlDouble* spin, bool differs, double value) {
        spin->SetValue(differs ? spin->GetMin() : value);
        if (differs)
            spin->SetValue(wxString());
    };
    // Stored attack 0 together with decay 0 shows as 100%, the reverse of what OnSpin stores.
    // Otherwise attack shows as stored × 2 and times as stored × 10. For example, a stored attack
    // of 40 shows 80% and a stored decay of 25 shows 250 ms.
    const bool noOvershoot = !attackDiffers_ && !decayDiffers_ && attack == 0 && decay == 0;
    show(attack_, attackDiffers_, noOvershoot ? 100 : attack * 2);
    show(decay_, decayDiffers_, decay * 10);
    show(release_, releaseDiffers_, release * 10);
}

void ADSRDlg::OnScopeRadio(wxCommandEvent& event)
{
    // Maps the radio id back to scope 0..3.
    SetScope(event.GetId() - IdAll);
}

// Brings manual_, stop_ and pipe_ into line with the choices after any of them changes, and
// refills the lower choices. stopChosen forces a pipe refill when the stop list was rebuilt, even
// if the stop position stayed the same.
void ADSRDlg::OnScopeChoice(wxCommandEvent&)
{
    bool stopChosen = false;
    const int manual = manualChoice_->GetSelection();
    if (manual >= 0 && manual != manual_) {
        manual_ = manual;
        // In scopes 0 and 1 no stop or pipe choice is filled, so only the remembered positions
        // reset.
        if (scopes_[0]->GetValue() || scopes_[1]->GetValue()) {
            stop_ = pipe_ = 0;
        } else {
            FillStopChoice(firstDivision_ + manual_);
            stopChosen = stopChoice_->GetCount() > 0;
            // A division without stops offers no pipes either.
            if (!stopChosen)
                pipeChoice_->Clear();
        }
    }
    const int stop = stopChoice_->GetSelection();
    // For example, switching manual while stop 0 stays selected leaves stop == stop_, yet
    // stopChosen still refills the pipes for the new manual's stop.
    if (stop >= 0 && (stop != stop_ || stopChosen)) {
        stop_ = stop;
        // Pipes are refilled only in one-pipe scope. In other scopes the remembered pipe resets to
        // 0.
        if (scopes_[3]->GetValue())
            FillPipeChoice(firstDivision_ + manual_, stop_);
        else
            pipe_ = 0;
    }
    const int pipe = pipeChoice_->GetSelection();
    if (pipe >= 0)
        pipe_ = pipe;
    ShowValues();
}

bool& ADSRDlg::Differs(int id)
{
    // Any id other than IdAttack or IdDecay maps to release. SpinOf below follows the same rule.
    return id == IdAttack ? attackDiffers_ : id == IdDecay ? decayDiffers_ : releaseDiffers_;
}

wxSpinCtrlDouble* ADSRDlg::SpinOf(int id) const
{
    return id == IdAttack ? attack_ : id == IdDecay ? decay_ : release_;
}

void ADSRDlg::OnSpinFocusLost(wxFocusEvent& event)
{
    // Skipped, so the toolkit still reads the spin's text as usual.
    event.Skip();
    const int id = event.GetId();
    if (!Differs(id))
        return;
    // The toolkit writes the number it read back into the text after this
    // handler; the pipes still differ, so the text goes empty again.
    CallAfter([this, id] {
        // Checked again because a spin event between now and the deferred call may have cleared
        // the flag. In that case the number stays.
        if (Differs(id))
            SpinOf(id)->SetValue(wxString());
    });
}

void ADSRDlg::OnSpin(wxSpinDoubleEvent& event)
{
    // Converts to stored units by integer division: 255% gives 127 and 1234 ms gives 123. The
    // maxima, 500% and 2500 ms, give 250, which fits in the 8-bit field.
    const int attack = static_cast<int>(attack_->GetValue()) / 2;
    const int decay = static_cast<int>(decay_->GetValue()) / 10;
    const int release = static_cast<int>(release_->GetValue()) / 10;
    // Only the spin that sent the event stops counting as differing, so its value goes to every
    // pipe. Spins that still differ leave each pipe's own field alone.
    switch (event.GetId()) {
    case IdAttack:
        attackDiffers_ = false;
        break;
    case IdDecay:
        decayDiffers_ = false;
        break;
    case IdRelease:
        releaseDiffers_ = false;
        break;
    default:
        break;
    }
    int storedAttack = attack;
    // Full level without decay is no overshoot, stored as none.
    if (!attackDiffers_ && !decayDiffers_ && attack == 50 && decay == 0)
        storedAttack = 0;
    // The key path reads a word at key release under the same lock: each
    // word is merged aside and stored once, so no half-changed word is heard.
    MidiLock lock;
    // Uses the current scope controls, the same walk ShowValues reads.
    ForEachPipeInScope([&](OrgStop& stop, int first, int end) {
        for (int p = first; p < end; ++p) {
            uint32_t& word = stop.ADSR[static_cast<size_t>(p)];
            uint32_t merged = word;
            if (!attackDiffers_)
                merged = WithField(merged, AttackShift, storedAttack);
            if (!decayDiffers_)
                merged = WithField(merged, DecayShift, decay);
            if (!releaseDiffers_)
                merged = WithField(merged, 0, release);
            word = merged;
        }
    });
}

void ADSRDlg::OnOK(wxCommandEvent& event)
{
    // Takes a new snapshot, so the destructor's restore writes back the accepted words. Skip lets
    // the dialog close with wxID_OK.
    SaveEnvelopes();
    event.Skip();
}

// Walk order: divisions ascending, stops in vector order skipping nulls, then pipes
// 0..WordCount-1. RestoreEnvelopes must use the same order, or words land on the wrong pipes.
void ADSRDlg::SaveEnvelopes()
{
    kept_.clear();
    OrgModel& organ = Organ();
    for (int d = firstDivision_; d <= lastDivision_; ++d)
        for (const auto& stop : organ.Manuals[d].stops)
            if (stop)
                for (int p = 0; p < WordCount(*stop); ++p)
                    kept_.push_back(stop->ADSR[static_cast<size_t>(p)]);
}

void ADSRDlg::RestoreEnvelopes()
{
    // Returns if the organ is gone, since Organ() would dereference null.
    if (theOrganModel == nullptr)
        return;
    OrgModel& organ = Organ();
    MidiLock lock;
    size_t i = 0;
    for (int d = firstDivision_; d <= lastDivision_; ++d)
        for (const auto& stop : organ.Manuals[d].stops)
            if (stop)
                for (int p = 0; p < WordCount(*stop) && i < kept_.size(); ++p)
                    stop->ADSR[static_cast<size_t>(p)] = kept_[i++];
}
