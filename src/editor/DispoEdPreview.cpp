// The live preview: while a value dialog of the editor is open, each value it
// reports is written into the organ at once and shown on the console; a
// cancelled dialog reports its opening value the same way. Also the Yes/No
// rows, which change at a click without a dialog.
#include "editor/DispoEd.h"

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
    OrgFile* organ = theOrgan;
    const DispoField& field = preview.field;
    switch (preview.kind) {
    case 9:
        if (const auto* pair = std::get_if<DispoInt16Pair>(&field)) {
            if (pair->first != nullptr)
                *pair->first = static_cast<int16_t>(a0);
            if (pair->second != nullptr)
                *pair->second = static_cast<int16_t>(a1);
        } else {
            WriteFieldNumber(field, a1);
        }
        RebuildConsoleView();
        return;
    case 10:
    case 13:
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
    case 22:
    case 26:
    case 27:
    case 28:
    case 29:
    case 30:
    case 32:
    case 54:
    case 55:
    case 56:
        WriteFieldNumber(field, a0);
        RebuildConsoleView();
        return;
    case 12:
        if (organ != nullptr) {
            organ->DispConsoleBackgroundImageNum = static_cast<int16_t>(a0);
            organ->DispDrawstopBackgroundImageNum = static_cast<int16_t>(a1);
            organ->DispKeyHorizBackgroundImageNum = static_cast<int16_t>(a2);
            organ->DispKeyVertBackgroundImageNum = static_cast<int16_t>(a3);
            organ->DispDrawstopInsetBackgroundImageNum = static_cast<int16_t>(a4);
            RebuildConsoleView();
        }
        return;
    case 14:
        if (organ != nullptr) {
            organ->DispScreenSizeHoriz = ScreenSizeFromPreset(a0, false);
            organ->DispScreenSizeVert = ScreenSizeFromPreset(a1, true);
            RebuildConsoleView();
            if (PelmorPanel* panel = GetMainPanel())
                panel->RestoreWindowLayout();
        }
        return;
    case 15:
    case 25:
    case 39:
    case 40:
    case 41:
    case 47:
    case 16:
    case 24:
    case 36:
    case 37:
        WriteFieldNumber(field, a0);
        return;
    case 23:
    case 38: {
        // A key path reads the manual's input and the stop's windchest.
        MidiLock lock;
        WriteFieldNumber(field, static_cast<int64_t>(a0) + 1);
        return;
    }
    case 33:
    case 34:
        WriteFieldNumber(field, a0);
        if (preview.column != nullptr)
            *preview.column = static_cast<int16_t>(a1);
        RebuildConsoleView();
        return;
    case 35:
        if (const std::optional<int64_t> mask = ReadFieldNumber(field)) {
            const uint32_t bit = 1u << (static_cast<unsigned>(a0) % 32u);
            const uint32_t old = static_cast<uint32_t>(*mask);
            WriteFieldNumber(field, static_cast<int64_t>(a1 != 0 ? old | bit : old & ~bit));
        }
        return;
    case 42:
    case 43:
        if (organ != nullptr) {
            const int value = preview.kind == 42 ? a0 + FirstManualOf(*organ) : a0;
            WithCouplerSilenced(dynamic_cast<OrgDrawstop*>(preview.object),
                                [&] { WriteFieldNumber(field, value); });
        }
        return;
    case 44:
        if (auto* coupler = dynamic_cast<OrgCoupler*>(preview.object)) {
            WithCouplerSilenced(coupler, [&] {
                coupler->firstKey = static_cast<int16_t>(a0);
                coupler->lastKey = static_cast<int16_t>(a1);
            });
        }
        return;
    case 45:
        if (organ != nullptr && organ->Sostenuto) {
            // The key path asks the sostenuto of its manual under this lock.
            MidiLock lock;
            // Left silent: it captures keys anew when it is operated again.
            organ->Sostenuto->SetSounding(false);
            WriteFieldNumber(field, static_cast<int64_t>(a0) + FirstManualOf(*organ));
        }
        return;
    case 46:
        WriteFieldNumber(field, (static_cast<int64_t>(a0) * 127 + 50) / 100);
        return;
    case 57:
        if (auto* label = dynamic_cast<OrgLabel*>(preview.object)) {
            // A label's stored pair is in pixels: x is its column, y its row.
            label->column = static_cast<int16_t>(a0);
            label->row = static_cast<int16_t>(a1);
            RebuildConsoleView();
        }
        return;
    case 58:
        if (auto* label = dynamic_cast<OrgLabel*>(preview.object)) {
            label->fixedWidth = static_cast<int16_t>(a0);
            label->fixedHeight = static_cast<int16_t>(a1);
            // The picture is scaled to the new size; a failure keeps the old.
            if (!label->imageFile.empty())
                label->LoadImage(label->imageFile, true);
            RebuildConsoleView();
        }
        return;
    case 59:
        if (ExPanel* panel = CurrentPanel()) {
            if (const auto* pair = std::get_if<DispoInt16Pair>(&field)) {
                if (pair->first != nullptr)
                    *pair->first = static_cast<int16_t>(a3);
                if (pair->second != nullptr)
                    *pair->second = static_cast<int16_t>(a4);
            }
            // The dialog names an object, or a key of a keyboard; nothing
            // outside the panel's lists is written.
            tExControlBase* element = nullptr;
            if (a1 < 0) {
                if (a0 >= 0 && static_cast<size_t>(a0) < panel->objects.size())
                    element = &panel->objects[static_cast<size_t>(a0)];
            } else if (static_cast<size_t>(a1) < panel->keyboards.size()) {
                auto& keys = panel->keyboards[static_cast<size_t>(a1)].keys;
                if (a0 >= 0 && static_cast<size_t>(a0) < keys.size())
                    element = &keys[static_cast<size_t>(a0)];
            }
            if (element != nullptr)
                element->hideFrame = a2 < 0;
            panel->Refresh(true);
        }
        return;
    case 64:
    case 70:
        if (ExPanel* panel = CurrentPanel()) {
            const auto* pair = std::get_if<DispoInt16Pair>(&field);
            if (pair != nullptr && preview.kind == 64) {
                if (pair->first != nullptr)
                    *pair->first = static_cast<int16_t>(a0);
                if (pair->second != nullptr)
                    *pair->second = static_cast<int16_t>(a1);
            }
            const auto* quad = std::get_if<DispoInt16Quad>(&field);
            if (quad != nullptr && preview.kind == 70) {
                const int values[4] = {a0, a1, a2, a3};
                for (int k = 0; k < 4; ++k)
                    if (quad->v[k] != nullptr)
                        *quad->v[k] = static_cast<int16_t>(values[k]);
            }
            // The edited picture is loaded again and the caption drawn into
            // it at its new place; once no picture is selected (the dialog's
            // last report) every picture gets the caption anew, each on its
            // own so that a missing file keeps none of the others from it. A
            // load error is left to the image rows.
            if (tExControl* object = preview.panelObject) {
                if (object->fixedIndex >= 0) {
                    const int picture = object->CurrentBitmapIndex();
                    if (picture >= 0)
                        object->LoadBitmaps(picture);
                } else {
                    for (int j = 0; j < static_cast<int>(object->bitmaps.size()); ++j)
                        object->LoadBitmaps(j);
                }
            }
            panel->Refresh(true);
        }
        return;
    case 71:
        if (ExPanel* panel = CurrentPanel()) {
            if (a0 >= 0 && static_cast<size_t>(a0) < panel->objects.size()) {
                tExControl& object = panel->objects[static_cast<size_t>(a0)];
                const int picture = object.CurrentBitmapIndex();
                if (picture >= 0 && static_cast<size_t>(picture) < object.clickRects.size())
                    object.clickRects[static_cast<size_t>(picture)] =
                        ExClickRect{static_cast<int16_t>(a1), static_cast<int16_t>(a2),
                                    static_cast<int16_t>(a3), static_cast<int16_t>(a4)};
            }
            panel->Refresh(true);
        }
        return;
    case 77:
    case 78:
    case 79:
    case 80:
        // Only the console's picture is composed anew, with the caption moved.
        if (organ != nullptr && a0 >= 0 && a0 < 60) {
            organ->DrawstopImageOffsets[a0][0] = a1;
            organ->DrawstopImageOffsets[a0][1] = a2;
            if (PelmorPanel* panel = GetMainPanel()) {
                panel->RenderConsole();
                panel->RefreshAll();
            }
        }
        return;
    default:
        // Rows without a preview, and those of the bitmap panels' own
        // dialogs, which write their values themselves.
        (void)a2;
        (void)a3;
        (void)a4;
        return;
    }
}
