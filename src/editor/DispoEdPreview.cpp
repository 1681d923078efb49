// The live preview: while a value dialog of the editor is open, each value it
// reports is written into the organ at once and shown on the console; a
// cancelled dialog reports its opening value the same way. Also the Yes/No
// rows, which change at a click without a dialog.
#include "editor/DispoEd.h"

#include "editor/DispoEdTables.h"

#include "console/ExFrame.h"
#include "console/ExPanelObjects.h"
#include "console/PelmorPanel.h"
#include "files/OrgFile.h"
#include "foundation/MidiCriticalSection.h"
#include "foundation/OrgIniVocab.h"
#include "model/ConsolePanelLink.h"
#include "model/OrgCoupler.h"
#include "model/OrgLabel.h"
#include "model/SostenutoCpl.h"

namespace {

// The organ's first manual number: 0 with a pedal, 1 without.
int FirstManualOf(const OrgFile& organ)
{
    return std::max<int>(organ.FirstManual, 0);
}

// Runs `change` with `coupler` silent, then gives it back the sounding state
// it had, so held keys are released from and coupled to the right pipes.
// The MIDI thread's key path reads what changes: the whole step is one for it.
template <typename Change> void WithCouplerSilenced(OrgDrawstop* coupler, const Change& change)
{
    MidiLock lock;
    if (coupler == nullptr) {
        change();
        return;
    }
    const bool sounding = (coupler->state & OrgDrawstop::StateSounding) != 0;
    coupler->SetSounding(false);
    change();
    coupler->SetSounding(sounding);
}

} // namespace

ExPanel* DispoEd::CurrentPanel() const
{
    auto* frame = dynamic_cast<ExFrame*>(currentObject);
    return frame != nullptr ? frame->panel : nullptr;
}

void DispoEd::RebuildConsoleView()
{
    if (ConsolePanelLink* console = GetConsolePanelLink()) {
        console->RebuildConsole(0, 0);
        console->RefreshAll();
    }
}

bool DispoEd::ToggleBoolField(DispoRowData& row)
{
    const std::optional<int64_t> value = ReadFieldNumber(row.field);
    if (value)
        WriteFieldNumber(row.field, *value == 0 ? 1 : 0);
    RebuildConsoleView();
    return true;
}

void DispoEd::ApplyPreviewValue(int a0, int a1, int a2, int a3, int a4)
{
    // Kinds without a preview (and those of the bitmap panels' own dialogs,
    // which write their values themselves) have an empty slot.
    const int kind = preview.kind;
    if (kind <= EditKind::None || kind >= EditKind::Count)
        return;
    if (const auto& apply = EditorTables().preview[static_cast<size_t>(kind)])
        apply(*this, PreviewValues{a0, a1, a2, a3, a4});
}

// ---- The previews of each kind ----

// Named apart: the unity build puts this file's anonymous names beside
// other files' ones.
namespace KindPreviews {
namespace {

using V = const PreviewValues&;

void SetPair(const DispoInt16Pair& pair, int first, int second)
{
    if (pair.first != nullptr)
        *pair.first = static_cast<int16_t>(first);
    if (pair.second != nullptr)
        *pair.second = static_cast<int16_t>(second);
}

// The console's grid, pictures and label numbers: the value is the member's.
void WriteAndRebuild(DispoEd& ed, V v)
{
    WriteFieldNumber(ed.preview.field, v[0]);
    ed.RebuildConsoleView();
}

// Values the console does not show (volumes, pitches, key and pipe ranges).
void WriteOnly(DispoEd& ed, V v)
{
    WriteFieldNumber(ed.preview.field, v[0]);
}

// A font's size: its pair of sizes, or one number.
void FontSize(DispoEd& ed, V v)
{
    if (const auto* pair = std::get_if<DispoInt16Pair>(&ed.preview.field))
        SetPair(*pair, v[0], v[1]);
    else
        WriteFieldNumber(ed.preview.field, v[1]);
    ed.RebuildConsoleView();
}

void Backgrounds(DispoEd& ed, V v)
{
    if (OrgFile* organ = theOrgan) {
        organ->DispConsoleBackgroundImageNum = static_cast<int16_t>(v[0]);
        organ->DispDrawstopBackgroundImageNum = static_cast<int16_t>(v[1]);
        organ->DispKeyHorizBackgroundImageNum = static_cast<int16_t>(v[2]);
        organ->DispKeyVertBackgroundImageNum = static_cast<int16_t>(v[3]);
        organ->DispDrawstopInsetBackgroundImageNum = static_cast<int16_t>(v[4]);
        ed.RebuildConsoleView();
    }
}

void ScreenSize(DispoEd& ed, V v)
{
    if (OrgFile* organ = theOrgan) {
        organ->DispScreenSizeHoriz = ScreenSizeFromPreset(v[0], false);
        organ->DispScreenSizeVert = ScreenSizeFromPreset(v[1], true);
        ed.RebuildConsoleView();
        if (PelmorPanel* panel = GetMainPanel())
            panel->RestoreWindowLayout();
    }
}

// A manual's MIDI input or a stop's windchest, chosen from a 0-based list.
void OneBasedChoice(DispoEd& ed, V v)
{
    // A key path reads the manual's input and the stop's windchest.
    MidiLock lock;
    WriteFieldNumber(ed.preview.field, static_cast<int64_t>(v[0]) + 1);
}

// A drawstop's or button's row, and its column beside it.
void ControlPosition(DispoEd& ed, V v)
{
    WriteFieldNumber(ed.preview.field, v[0]);
    if (ed.preview.column != nullptr)
        *ed.preview.column = static_cast<int16_t>(v[1]);
    ed.RebuildConsoleView();
}

// One crescendo step (v[0]) turned on or off (v[1]).
void CrescendoStep(DispoEd& ed, V v)
{
    if (const std::optional<int64_t> mask = ReadFieldNumber(ed.preview.field)) {
        const uint32_t bit = 1u << (static_cast<unsigned>(v[0]) % 32u);
        const uint32_t old = static_cast<uint32_t>(*mask);
        WriteFieldNumber(ed.preview.field,
                         static_cast<int64_t>(v[1] != 0 ? old | bit : old & ~bit));
    }
}

// A coupler's member that decides which pipes its held keys reach.
void CouplerValue(DispoEd& ed, int value)
{
    WithCouplerSilenced(dynamic_cast<OrgDrawstop*>(ed.preview.object),
                        [&] { WriteFieldNumber(ed.preview.field, value); });
}

void DestinationManual(DispoEd& ed, V v)
{
    if (OrgFile* organ = theOrgan)
        CouplerValue(ed, v[0] + FirstManualOf(*organ));
}

void KeyShift(DispoEd& ed, V v)
{
    if (theOrgan != nullptr)
        CouplerValue(ed, v[0]);
}

void CouplerKeys(DispoEd& ed, V v)
{
    if (auto* coupler = dynamic_cast<OrgCoupler*>(ed.preview.object)) {
        WithCouplerSilenced(coupler, [&] {
            coupler->firstKey = static_cast<int16_t>(v[0]);
            coupler->lastKey = static_cast<int16_t>(v[1]);
        });
    }
}

void SostenutoManual(DispoEd& ed, V v)
{
    OrgFile* organ = theOrgan;
    if (organ != nullptr && organ->Sostenuto) {
        // The key path asks the sostenuto of its manual under this lock.
        MidiLock lock;
        // Left silent: it captures keys anew when it is operated again.
        organ->Sostenuto->SetSounding(false);
        WriteFieldNumber(ed.preview.field, static_cast<int64_t>(v[0]) + FirstManualOf(*organ));
    }
}

// The dialog's percentage, kept as 0 (left) .. 127 (right).
void Panpot(DispoEd& ed, V v)
{
    WriteFieldNumber(ed.preview.field, (static_cast<int64_t>(v[0]) * 127 + 50) / 100);
}

void LabelPosition(DispoEd& ed, V v)
{
    if (auto* label = dynamic_cast<OrgLabel*>(ed.preview.object)) {
        // A label's stored pair is in pixels: x is its column, y its row.
        label->column = static_cast<int16_t>(v[0]);
        label->row = static_cast<int16_t>(v[1]);
        ed.RebuildConsoleView();
    }
}

void LabelSize(DispoEd& ed, V v)
{
    if (auto* label = dynamic_cast<OrgLabel*>(ed.preview.object)) {
        label->fixedWidth = static_cast<int16_t>(v[0]);
        label->fixedHeight = static_cast<int16_t>(v[1]);
        // The picture is scaled to the new size; a failure keeps the old.
        if (!label->imageFile.empty())
            label->LoadImage(label->imageFile, true);
        ed.RebuildConsoleView();
    }
}

// The picture position (v[3], v[4]) of an object (v[0] with v[1] < 0) or of
// key v[0] of keyboard v[1]; v[2] < 0 hides the element's frame.
void BitmapPosition(DispoEd& ed, V v)
{
    ExPanel* panel = ed.CurrentPanel();
    if (panel == nullptr)
        return;
    if (const auto* pair = std::get_if<DispoInt16Pair>(&ed.preview.field))
        SetPair(*pair, v[3], v[4]);
    // The dialog names an object, or a key of a keyboard; nothing outside the
    // panel's lists is written.
    tExControlBase* element = nullptr;
    if (v[1] < 0) {
        if (v[0] >= 0 && static_cast<size_t>(v[0]) < panel->objects.size())
            element = &panel->objects[static_cast<size_t>(v[0])];
    } else if (static_cast<size_t>(v[1]) < panel->keyboards.size()) {
        auto& keys = panel->keyboards[static_cast<size_t>(v[1])].keys;
        if (v[0] >= 0 && static_cast<size_t>(v[0]) < keys.size())
            element = &keys[static_cast<size_t>(v[0])];
    }
    if (element != nullptr)
        element->hideFrame = v[2] < 0;
    panel->Refresh(true);
}

// The edited picture is loaded again and the caption drawn into it at its
// new place; once no picture is selected (the dialog's last report) every
// picture gets the caption anew, each on its own so that a missing file keeps
// none of the others from it. A load error is left to the image rows.
void RedrawCaption(DispoEd& ed, ExPanel& panel)
{
    if (tExControl* object = ed.preview.panelObject) {
        if (object->fixedIndex >= 0) {
            const int picture = object->CurrentBitmapIndex();
            if (picture >= 0)
                object->LoadBitmaps(picture);
        } else {
            for (int j = 0; j < static_cast<int>(object->bitmaps.size()); ++j)
                object->LoadBitmaps(j);
        }
    }
    panel.Refresh(true);
}

void CaptionOffset(DispoEd& ed, V v)
{
    if (ExPanel* panel = ed.CurrentPanel()) {
        if (const auto* pair = std::get_if<DispoInt16Pair>(&ed.preview.field))
            SetPair(*pair, v[0], v[1]);
        RedrawCaption(ed, *panel);
    }
}

void Caption3D(DispoEd& ed, V v)
{
    if (ExPanel* panel = ed.CurrentPanel()) {
        if (const auto* quad = std::get_if<DispoInt16Quad>(&ed.preview.field))
            for (int k = 0; k < 4; ++k)
                if (quad->v[k] != nullptr)
                    *quad->v[k] = static_cast<int16_t>(v[static_cast<size_t>(k)]);
        RedrawCaption(ed, *panel);
    }
}

// The click area (v[1..4]) of the shown picture of object v[0].
void ClickRect(DispoEd& ed, V v)
{
    ExPanel* panel = ed.CurrentPanel();
    if (panel == nullptr)
        return;
    if (v[0] >= 0 && static_cast<size_t>(v[0]) < panel->objects.size()) {
        tExControl& object = panel->objects[static_cast<size_t>(v[0])];
        const int picture = object.CurrentBitmapIndex();
        if (picture >= 0 && static_cast<size_t>(picture) < object.clickRects.size())
            object.clickRects[static_cast<size_t>(picture)] =
                ExClickRect{static_cast<int16_t>(v[1]), static_cast<int16_t>(v[2]),
                            static_cast<int16_t>(v[3]), static_cast<int16_t>(v[4])};
    }
    panel->Refresh(true);
}

// The caption offset (v[1], v[2]) of drawstop picture v[0].
void PictureCaption(DispoEd&, V v)
{
    OrgFile* organ = theOrgan;
    // Only the console's picture is composed anew, with the caption moved.
    if (organ != nullptr && v[0] >= 0 && v[0] < 60) {
        organ->DrawstopImageOffsets[v[0]][0] = v[1];
        organ->DrawstopImageOffsets[v[0]][1] = v[2];
        if (PelmorPanel* panel = GetMainPanel()) {
            panel->RenderConsole();
            panel->RefreshAll();
        }
    }
}

using Preview = void (*)(DispoEd&, V);
struct KindPreview {
    int kind;
    Preview apply;
};

// One entry per kind whose value dialog reports previews.
constexpr KindPreview previews[] = {
    {EditKind::FontSize, FontSize},
    {EditKind::TextSpacing, WriteAndRebuild},
    {EditKind::Backgrounds, Backgrounds},
    {EditKind::ButtonStyle, WriteAndRebuild},
    {EditKind::ScreenSize, ScreenSize},
    {EditKind::Amplitude, WriteOnly},
    {EditKind::OrganVolume, WriteOnly},
    {EditKind::DrawstopRows, WriteAndRebuild},
    {EditKind::DrawstopColumns, WriteAndRebuild},
    {EditKind::ExtraDrawstopRows, WriteAndRebuild},
    {EditKind::ExtraDrawstopColumns, WriteAndRebuild},
    {EditKind::ButtonColumns, WriteAndRebuild},
    {EditKind::ExtraButtonRows, WriteAndRebuild},
    {EditKind::MidiInput, OneBasedChoice},
    {EditKind::OutputPort, WriteOnly},
    {EditKind::ManualVolume, WriteOnly},
    {EditKind::AccessibleKeys, WriteAndRebuild},
    {EditKind::FirstAccessibleKey, WriteAndRebuild},
    {EditKind::LogicalKeys, WriteAndRebuild},
    {EditKind::FirstLogicalKey, WriteAndRebuild},
    {EditKind::DrawstopImage, WriteAndRebuild},
    {EditKind::ButtonImage, WriteAndRebuild},
    {EditKind::DrawstopPosition, ControlPosition},
    {EditKind::ButtonPosition, ControlPosition},
    {EditKind::CrescendoSteps, CrescendoStep},
    {EditKind::StopVolume, WriteOnly},
    {EditKind::StopPitch, WriteOnly},
    {EditKind::Windchest, OneBasedChoice},
    {EditKind::FirstManualKey, WriteOnly},
    {EditKind::FirstPipe, WriteOnly},
    {EditKind::LastPipe, WriteOnly},
    {EditKind::DestinationManual, DestinationManual},
    {EditKind::KeyShift, KeyShift},
    {EditKind::CouplerKeys, CouplerKeys},
    {EditKind::SostenutoManual, SostenutoManual},
    {EditKind::Panpot, Panpot},
    {EditKind::ClosedVolume, WriteOnly},
    {EditKind::LabelImage, WriteAndRebuild},
    {EditKind::FrameWidth, WriteAndRebuild},
    {EditKind::PaddingWidth, WriteAndRebuild},
    {EditKind::LabelPosition, LabelPosition},
    {EditKind::LabelSize, LabelSize},
    {EditKind::BitmapPosition, BitmapPosition},
    {EditKind::CaptionOffset, CaptionOffset},
    {EditKind::Caption3D, Caption3D},
    {EditKind::ClickRect, ClickRect},
    {EditKind::PictureCaption1, PictureCaption},
    {EditKind::PictureCaption2, PictureCaption},
    {EditKind::PictureCaption3, PictureCaption},
    {EditKind::PictureCaption4, PictureCaption},
};

// A kind entered twice would lose its first preview without a word.
constexpr bool EachKindOnce()
{
    for (size_t i = 0; i < std::size(previews); ++i) {
        if (previews[i].kind <= EditKind::None || previews[i].kind >= EditKind::Count)
            return false;
        for (size_t j = i + 1; j < std::size(previews); ++j)
            if (previews[i].kind == previews[j].kind)
                return false;
    }
    return true;
}
static_assert(EachKindOnce(), "each edit kind has at most one preview, and only real kinds");

} // namespace
} // namespace KindPreviews

void InstallPreviews(DispoEdTables& tables)
{
    for (const KindPreviews::KindPreview& entry : KindPreviews::previews)
        tables.preview[static_cast<size_t>(entry.kind)] = entry.apply;
}
