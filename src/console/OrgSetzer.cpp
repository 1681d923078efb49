/*
 * Keeps the current Setzer number on a toolbar control with three painted digit fields, and turns
 * each Setzer command into a new number. DoCommand picks the step by numbering (Mode). Every
 * change ends in ApplyNumber, which caps the number, ends any digit entry, recalls the combination
 * when asked and calls UpdateDisplay. UpdateDisplay paints the fields, mirrors them into an open
 * Setzer window, sends the controller pair and sets the lamps. Digit entry and the press-and-hold
 * digits share one 600 ms timer, which OnTimer reads through holdCountdown_ and blinkCountdown_.
 */
#include "console/OrgSetzer.h"

#include "model/OrgFrameLink.h"
#include "combination/OrgPiston.h"
#include "combination/OrgRegSet.h"
#include "console/SetzerFrame.h"
#include "combination/OrgCombinationModel.h"
#include "foundation/OrgClock.h"
#include "foundation/OrgCommandIds.h"
#include "foundation/OrgConfig.h"
#include "foundation/MidiLcd.h"
#include "foundation/MidiOutput.h"

#include <wx/dcclient.h>
#include <wx/settings.h>
#include <wx/sizer.h>

#include <algorithm>

namespace {

// Set to the most recently built control; its destructor clears it only while it still names that
// control. GetSetzer and SetSetzerNumber read it.
OrgSetzer* theSetzer = nullptr;

// Colours by RGB: a GTK theme must not change what the organist reads.
const wxColour DarkGrey(47, 47, 47);
const wxColour Grey(128, 128, 128);
const wxColour White(255, 255, 255);
const wxColour Yellow(255, 255, 0);
const wxColour Red(255, 0, 0);

// One entry per numbering, indexed by Mode(), giving the cap ApplyNumber puts on every number;
// mode 1 has 0 and A1..H8, 65 numbers in all.
struct Numbering {
    int count;   // numbers 0 .. count - 1
    int highest; // count - 1
};
const Numbering numberings[3] = {{512, 511}, {65, 64}, {500, 499}};

} // namespace

// One digit field: paints its own background, since a GTK label may paint
// none, and its label in red, centred.
class SetzerField : public wxWindow {
public:
    explicit SetzerField(wxWindow* parent)
        : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                   wxBORDER_SIMPLE | wxFULL_REPAINT_ON_RESIZE, "staticText")
    {
        SetBackgroundStyle(wxBG_STYLE_PAINT);
        Bind(wxEVT_PAINT, &SetzerField::OnPaint, this);
        // Room for a three-character label, plus a few pixels for the simple border.
        const wxSize text = GetTextExtent(" 0 ");
        SetInitialSize(wxSize(text.x + 6, text.y + 4));
    }

    // OrgSetzer reads label_ and colour_ back through GetFieldLabel and GetFieldColour.
    void SetFace(const wxColour& colour, const wxString& label)
    {
        colour_ = colour;
        label_ = label;
        Refresh();
    }

    wxString label_ = " 0 ";
    wxColour colour_ = DarkGrey;

private:
    void OnPaint(wxPaintEvent&)
    {
        wxPaintDC dc(this);
        dc.SetBackground(wxBrush(colour_));
        dc.Clear();
        dc.SetFont(GetFont());
        dc.SetTextForeground(Red);
        const wxSize size = GetClientSize();
        const wxSize text = dc.GetTextExtent(label_);
        dc.DrawText(label_, (size.x - text.x) / 2, (size.y - text.y) / 2);
    }
};

wxIMPLEMENT_CLASS(OrgSetzer, wxControl);

wxBEGIN_EVENT_TABLE(OrgSetzer, wxControl)
    EVT_TIMER(OrgCmd::SetzerTimer, OrgSetzer::OnTimer)
    EVT_LEFT_DCLICK(OrgSetzer::OnDoubleClick)
wxEND_EVENT_TABLE()

OrgSetzer::OrgSetzer(wxWindow* parent)
    : wxControl(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_SIMPLE, wxDefaultValidator,
                "control"),
      timer_(this, OrgCmd::SetzerTimer)
{
    theSetzer = this;
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    for (auto& field : fields_) {
        field = new SetzerField(this);
        sizer->Add(field, 0, wxALL | wxEXPAND, 1);
        // Mouse events do not travel from a child to its parent, so each field is bound to the
        // control's double-click handler itself.
        field->Bind(wxEVT_LEFT_DCLICK, &OrgSetzer::OnDoubleClick, this);
    }
    SetSizerAndFit(sizer);
    Layout();
}

OrgSetzer::~OrgSetzer()
{
    // The timer is stopped so that no tick arrives after destruction.
    timer_.Stop();
    if (theSetzer == this)
        theSetzer = nullptr;
}

int OrgSetzer::Mode()
{
    const int type = g_orgConfig != nullptr ? g_orgConfig->GetSetzerType() : 0;
    // A stored value outside the three numberings is the linear one, which
    // also matches the loader's count of 512 for such a value.
    return type >= 0 && type <= 2 ? type : 0;
}

wxString OrgSetzer::GetFieldLabel(int field) const
{
    return field >= 0 && field < 3 ? fields_[field]->label_ : wxString();
}

wxColour OrgSetzer::GetFieldColour(int field) const
{
    return field >= 0 && field < 3 ? fields_[field]->colour_ : wxColour();
}

// ---------------------------------------------------------------------------
// The number

void OrgSetzer::SetNumber(int number, bool displayOnly)
{
    ApplyNumber(number, !displayOnly);
}

void OrgSetzer::ApplyNumber(int n, bool recall)
{
    const Numbering& numbering = numberings[Mode()];
    // The caps apply in order: below 0 becomes 0, then the loaded organ's Setzer count applies,
    // then the numbering's highest; e.g. 600 in mode 0 with 300 sets gives 299.
    if (n < 0)
        n = 0;
    if (theOrganCombination != nullptr && theOrganCombination->SetzerCount > 0 && n >= theOrganCombination->SetzerCount)
        n = theOrganCombination->SetzerCount - 1;
    // Any applied number ends a digit entry in progress.
    entryValue_ = 0;
    entryDigits_ = 0;
    // Going to 0 remembers the block of the number being left: 19 to 0 keeps block 2 (C), so block
    // steps from 0 stay there.
    if (n >= numbering.count)
        n = numbering.highest;
    else if (n == 0 && number_ != 0)
        block_ = (number_ - 1) / 8;
    number_ = n;
    // The recalled set shows its own number through SetSetzerNumber; the
    // guard keeps that from recalling again.
    if (recall && !recalling_) {
        recalling_ = true;
        if (theOrganCombination != nullptr)
            theOrganCombination->SelectCombination(n);
        recalling_ = false;
    }
    UpdateDisplay();
    // The LCD gets the applied number, never a partial entry.
    LcdShowSetzerNumber(n);
}

void OrgSetzer::DoCommand(int command, int value)
{
    const int mode = Mode();
    const bool blocks = mode == 1;
    const int n = number_;
    // k is the block of the current number, or the remembered one while the number is 0; e.g. 19
    // (C3) gives 2.
    const int k = n >= 1 ? (n - 1) / 8 : block_;

    if (OrgCmd::InRange(command, OrgCmd::SetzerDigitFirst, OrgCmd::SetzerDigitLast)) {
        const int digit = command - OrgCmd::SetzerDigitFirst;
        // Mode 0 types digits and mode 2 presses and holds them; in blocks, 0 goes to 0, 1..8 pick
        // that place in block k (19 with 5 gives 21, C5), and 9 does nothing.
        if (mode == 0)
            EnterDigit(digit);
        else if (mode == 2)
            PressDigit(command);
        else if (digit == 0)
            ApplyNumber(0, true);
        else if (digit != 9)
            ApplyNumber(8 * k + digit, true);
        return;
    }
    if (OrgCmd::InRange(command, OrgCmd::SetzerBlockFirst, OrgCmd::SetzerBlockLast)) {
        // A block key keeps the place within the block: from 19 (C3), block E (index 4) gives 8*4
        // + 3 = 35, E3; from 0 it gives place 1.
        if (blocks)
            ApplyNumber(8 * (command - OrgCmd::SetzerBlockFirst) + (n >= 1 ? (n - 1) % 8 + 1 : 1),
                        true);
        return;
    }
    if (OrgCmd::InRange(command, OrgCmd::SetzerDigitReleaseFirst, OrgCmd::SetzerDigitReleaseLast)) {
        // Releases matter only for the hold digits of mode 2.
        if (mode == 2)
            ReleaseDigit(command - OrgCmd::SetzerDigitReleaseFirst);
        return;
    }

    switch (command) {
    case OrgCmd::SetzerPlus1:
    case OrgCmd::SetzerNext:
        // In blocks, stepping up from 0 goes to place 1 of the remembered block rather than to 1.
        ApplyNumber(blocks && n == 0 ? 8 * k + 1 : n + 1, true);
        break;
    case OrgCmd::SetzerPlus10:
        // In blocks, +10 and +100 both move one block on at the same place (19 gives 27, D3); from
        // 0, 8k+9 is place 1 of the next block.
        ApplyNumber(blocks ? (n == 0 ? 8 * k + 9 : n + 8) : n + 10, true);
        break;
    case OrgCmd::SetzerPlus100:
        ApplyNumber(blocks ? (n == 0 ? 8 * k + 9 : n + 8) : n + 100, true);
        break;
    case OrgCmd::SetzerMinus1:
    case OrgCmd::SetzerPrevious:
        ApplyNumber(n - 1, true);
        break;
    case OrgCmd::SetzerMinus10:
        // One block back; from 0 in block 0 this gives -7, which ApplyNumber raises to 0.
        ApplyNumber(blocks ? (n == 0 ? 8 * k - 7 : n - 8) : n - 10, true);
        break;
    case OrgCmd::SetzerMinus100:
        ApplyNumber(blocks ? (n == 0 ? 8 * k - 7 : n - 8) : n - 100, true);
        break;
    case OrgCmd::GeneralMain:
        if (theOrganCombination != nullptr)
            theOrganCombination->RecallGeneralMain();
        break;
    case OrgCmd::GeneralClear:
        if (theOrganCombination != nullptr)
            theOrganCombination->RecallGeneralClear();
        break;
    case OrgCmd::SetzerDeleteDigit:
        DeleteDigit();
        break;
    case OrgCmd::SetzerSetNumber:
        ApplyNumber(value, true);
        break;
    case OrgCmd::SetzerCancelEntry:
        // Drops the typed digits without touching the number; the timer is left to run out.
        entryDigits_ = 0;
        UpdateDisplay();
        break;
    case OrgCmd::SetzerFixGeneral:
        // Indices out of range and empty slots are ignored.
        if (theOrganCombination != nullptr && value >= 0 && value < static_cast<int>(theOrganCombination->FixGenerals.size()) &&
            theOrganCombination->FixGenerals[value])
            theOrganCombination->FixGenerals[value]->Operate(0);
        break;
    case OrgCmd::SetzerPiston:
        if (theOrganCombination != nullptr && value >= 0 && value < static_cast<int>(theOrganCombination->Pistons.size()) &&
            theOrganCombination->Pistons[value])
            theOrganCombination->Pistons[value]->Operate(0);
        break;
    default:
        // Anything else applies the current number again.
        ApplyNumber(n, true);
        break;
    }
}

// ---------------------------------------------------------------------------
// Digit entry

void OrgSetzer::EnterDigit(int digit)
{
    // The first digit starts a fresh value and the tick that drives the blink.
    if (entryDigits_ == 0) {
        entryValue_ = 0;
        timer_.Start(TickMs, wxTIMER_CONTINUOUS);
    }
    // Each key restarts ten ticks (6 s); if the entry is still unfinished when they end, OnTimer
    // drops it and the old number shows again.
    blinkCountdown_ = 10;
    entryValue_ = 10 * entryValue_ + digit;
    ++entryDigits_;
    // Typing 5, 1, 2 builds 512; the third digit applies it, and mode 0 caps it at 511.
    if (entryDigits_ < 3) {
        UpdateDisplay();
        return;
    }
    // The timer runs on until the blink countdown ends.
    ApplyNumber(entryValue_, true);
}

void OrgSetzer::DeleteDigit()
{
    if (entryDigits_ == 0)
        return;
    blinkCountdown_ = 10;
    // Drops the last typed digit (42 becomes 4); dropping the only one ends the entry and stops
    // its timer.
    entryValue_ /= 10;
    if (--entryDigits_ == 0)
        timer_.Stop();
    UpdateDisplay();
}

void OrgSetzer::PressDigit(int command)
{
    const int digit = command - OrgCmd::SetzerDigitFirst;
    // While an entry runs, each press just adds its digit.
    if (entryDigits_ > 0) {
        EnterDigit(digit);
        return;
    }
    const int64_t now = GetClock().NowMs();
    if (now <= lastDigitTime_ + DoublePressMs && command == lastDigitCommand_) {
        // A second press of the same digit starts an entry at once; a hold
        // still armed by the first press must not add the digit again.
        holdCountdown_ = 0;
        EnterDigit(digit);
        return;
    }
    lastDigitTime_ = now;
    lastDigitCommand_ = command;
    // Arms a two-tick hold. If the digit is held about 1.2 s, OnTimer starts an entry with it; if
    // it is released earlier, ReleaseDigit selects it.
    holdCountdown_ = 2;
    timer_.Start(TickMs, wxTIMER_CONTINUOUS);
}

void OrgSetzer::ReleaseDigit(int digit)
{
    // Only the release of an armed hold selects: after an entry or a double
    // press the release belongs to a digit already used.
    if (entryDigits_ > 0 || holdCountdown_ <= 0)
        return;
    holdCountdown_ = 0;
    timer_.Stop();
    SetLamp(digit);
    // The released digit replaces the units of the number: 137 with 4 gives 134.
    ApplyNumber(10 * (number_ / 10) + digit, true);
}

void OrgSetzer::OnTimer(wxTimerEvent&)
{
    // A hold is served before the blink: its second tick stops the timer, and EnterDigit starts it
    // again for the entry.
    if (holdCountdown_ > 0) {
        if (--holdCountdown_ > 0)
            return;
        timer_.Stop();
        EnterDigit(lastDigitCommand_ - OrgCmd::SetzerDigitFirst);
        return;
    }
    // At the end of the blink, an unfinished entry is dropped; after a finished one, only the
    // timer stops.
    if (--blinkCountdown_ <= 0) {
        blinkCountdown_ = 0;
        timer_.Stop();
        entryDigits_ = 0;
    }
    UpdateDisplay();
}

// ---------------------------------------------------------------------------
// Display and MIDI

void OrgSetzer::UpdateDisplay()
{
    const int channel = g_orgConfig != nullptr ? g_orgConfig->GetMidiLcdChannel() : 0;
    // The controller pair goes out only for channels 1..16 with an output device present, and not
    // while digits are being typed.
    if (channel >= 1 && channel <= 16 && MidiOutputDeviceCount() > 0 && entryDigits_ == 0)
        SendNumberToMidi();
    const int shown = entryDigits_ > 0 ? entryValue_ : number_;
    if (Mode() == 1) {
        ShowBlockNumber(shown);
        if (shown >= 1) {
            // Block mode lights the place lamp 0..7, then the block lamp, which SetLamp maps to
            // outputs 10..17.
            SetLamp((shown - 1) % 8);
            SetLamp(110 + (shown - 1) / 8);
        } else {
            SetLamp(0);
            SetLamp(110 + block_);
        }
        return;
    }
    ShowDigits(shown);
    // Modes 0 and 2 light the lamp of the units digit, 0..9.
    SetLamp(shown % 10);
}

void OrgSetzer::SendNumberToMidi()
{
    const int channel = g_orgConfig != nullptr ? g_orgConfig->GetMidiLcdChannel() : 0;
    // Control change on the configured channel; channel 1 gives 0xB0.
    const auto status = static_cast<uint8_t>(0xB0 + channel - 1);
    const int n = number_;
    // Number 137 sends 111 on controller 0 and 11*3 + 7 = 40 on controller 32.
    SendShort(status, 0, static_cast<uint8_t>(110 + n / 100));
    SendShort(status, 32, static_cast<uint8_t>(11 * ((n / 10) % 10) + n % 10));
}

void OrgSetzer::SetLamp(int lamp)
{
    const auto code = [](int i) {
        return static_cast<int16_t>(g_orgConfig != nullptr ? g_orgConfig->GetMidiSetzerNumOut(i) : 0);
    };
    // Lamps from 100 up are added without switching others off, each at most once until the next
    // plain lamp; indices above 17 are ignored.
    if (lamp >= 100) {
        const int i = lamp - 100;
        if (i <= 17 && (lampMarks_ & (1u << i)) == 0) {
            SendFeedback(code(i), true);
            lampMarks_ |= 1u << i;
        }
        return;
    }
    // A plain lamp switches off every other lit output, a block lamp included, and becomes the
    // only mark; a lamp outside 0..17 leaves every output off.
    for (int j = 0; j < LampCount; ++j)
        if (j != lamp && (lampMarks_ & (1u << j)) != 0)
            SendFeedback(code(j), false);
    lampMarks_ = 0;
    if (lamp >= 0 && lamp < LampCount) {
        SendFeedback(code(lamp), true);
        lampMarks_ = 1u << lamp;
    }
}

void OrgSetzer::ShowField(int field, const wxColour& colour, const wxString& label, const wxString& cell)
{
    fields_[field]->SetFace(colour, label);
    // An open Setzer window mirrors every field.
    if (SetzerFrame* frame = GetSetzerFrame())
        frame->SetDigit(static_cast<unsigned>(field), cell, colour);
}

void OrgSetzer::ShowDigits(int value)
{
    int v = value;
    for (int i = 2; i >= 0; --i) {
        // At rest, the fields show the number right-aligned in dark grey (42 as 0 4 2). During an
        // entry, typed digits fill from the left in white, the next place blinks yellow on odd
        // ticks and grey on even ones, and any place after it shows a grey dash.
        if (entryDigits_ == 0 || i < entryDigits_) {
            const int digit = v % 10;
            v /= 10;
            ShowField(i, entryDigits_ == 0 ? DarkGrey : White, wxString::Format(" %1d ", digit),
                      wxString::Format("%1d", digit));
        } else if (i == entryDigits_) {
            ShowField(i, (blinkCountdown_ & 1) != 0 ? Yellow : Grey, " - ", "-");
        } else {
            ShowField(i, Grey, " - ", "-");
        }
    }
}

void OrgSetzer::ShowBlockNumber(int n)
{
    // A block remembered from another numbering still names a letter A..H.
    const int block = n >= 1 ? (n - 1) / 8 : std::clamp(block_, 0, 7);
    const wxString letter(wxUniChar('A' + std::min(block, 7)));
    const wxString digit(wxUniChar(n >= 1 ? '1' + (n - 1) % 8 : '0'));
    // Field 0 holds the letter, field 2 the place and field 1 a dash, so 19 shows C - 3, and 0
    // shows the remembered letter with 0.
    ShowField(2, DarkGrey, " " + digit + " ", digit);
    ShowField(0, DarkGrey, " " + letter + " ", letter);
    ShowField(1, DarkGrey, " - ", "-");
}

void OrgSetzer::OnDoubleClick(wxMouseEvent&)
{
    if (SetzerFrame* frame = GetSetzerFrame()) {
        if (!frame->IsMaximized() && !frame->IsIconized())
            frame->CentreOnParent(wxBOTH);
        return;
    }
    if (OrgFrameLink* mainFrame = GetOrgFrameLink())
        mainFrame->PostMenuCommand(OrgCmd::SetzerPanel);
}

void OrgSetzer::OpenFrame()
{
    // A window already open is replaced by one at its stored geometry.
    CloseSetzerFrame();
    auto* frame = new SetzerFrame(wxGetTopLevelParent(this));
    frame->Show();
    // Fills the new window's cells through ShowField.
    UpdateDisplay();
}

OrgSetzer* GetSetzer()
{
    return theSetzer;
}

void SetSetzerNumber(int number, bool displayOnly)
{
    if (theSetzer != nullptr)
        theSetzer->SetNumber(number, displayOnly);
}
