/*
 * Catches each generic message box while it is shown modally. The box's caption, static texts,
 * screen rectangle, display, layout and caption faults, and the other shown top-level windows are
 * saved in `boxes_`. The box is then closed with OK, and a fresh poll is armed for the next one.
 */
#include "support/ShownBoxes.h"

#include "support/CaptionCheck.h"
#include "support/LayoutCheck.h"
#include "support/ModalSteps.h"

#include <wx/display.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>
#include <wx/timer.h>
#include <wx/toplevel.h>
// After msgdlg.h, which declares its base.
#include <wx/generic/msgdlgg.h>

#include <typeinfo>

namespace {

// Walks depth first, so labels inside nested panels are collected too, each followed by a newline.
void CollectTexts(const wxWindow& window, wxString& into)
{
    for (const wxWindow* child : window.GetChildren()) {
        if (const auto* text = dynamic_cast<const wxStaticText*>(child))
            into += text->GetLabel() + "\n";
        CollectTexts(*child, into);
    }
}

} // namespace

ShownBoxes::ShownBoxes() : boxes_(std::make_shared<std::vector<ShownBox>>())
{
    Poll();
}

ShownBoxes::~ShownBoxes() = default;

// For example, "Save /\nfile" becomes "Save/file".
std::string Squeezed(wxString text)
{
    text.Replace("\n", "");
    text.Replace(" ", "");
    return text.utf8_string();
}

std::string ShownBoxes::Told() const
{
    std::string told;
    // Boxes are numbered from 1. A box's line ends where its collected text ends, with the newline
    // that CollectTexts added.
    for (size_t i = 0; i < boxes_->size(); ++i) {
        const ShownBox& box = (*boxes_)[i];
        told += "box " + std::to_string(i + 1) + ": \"" + box.caption.utf8_string() +
                "\": " + box.text.utf8_string();
        for (size_t w = 0; w < box.otherWindows.size(); ++w)
            told +=
                "  beside: " + box.otherWindows[w].utf8_string() + " (" + box.otherKinds[w] + ")\n";
    }
    return told;
}

void ShownBoxes::Poll()
{
    // Long enough for any test; the poll goes with this object.
    constexpr int GuardMs = 10 * 60 * 1000;
    // The callback runs from inside the timer returned here. That is why the callback must not
    // destroy `poll_` directly.
    poll_ = PollForModal(
        wxCLASSINFO(wxGenericMessageDialog), GuardMs,
        [this](wxDialog& dialog) {
            ShownBox box;
            box.caption = dialog.GetTitle();
            CollectTexts(dialog, box.text);
            box.rect = dialog.GetScreenRect();
            box.screen = wxDisplay(&dialog).GetGeometry();
            box.layoutFaults = LayoutFaults(dialog);
            for (const std::string& fault : CaptionFaults(dialog))
                box.layoutFaults.push_back(fault);
            // `otherWindows` and `otherKinds` are filled together, so index w in one matches index
            // w in the other.
            for (wxWindow* window : wxTopLevelWindows)
                if (window != &dialog && window->IsShown()) {
                    box.otherWindows.push_back(window->GetLabel());
                    box.otherKinds.push_back(typeid(*window).name());
                }
            boxes_->push_back(box);
            dialog.EndModal(wxID_OK);
            // The next box. The poll that found this one has stopped; it
            // goes with this object, after its tick has returned.
            ended_.push_back(std::move(poll_));
            // Assigns a new timer to `poll_`, which was emptied by the move above.
            Poll();
        },
        [] {});
}
