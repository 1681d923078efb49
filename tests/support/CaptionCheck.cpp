/*
 * Walks a window tree and reports each visible static text, button or check box that is smaller
 * than its text needs or that sticks out of its parent's client area. Check recurses only into
 * children that are none of those three kinds, so the children of a reported kind of control are
 * never examined, and top-level or hidden children are skipped with everything under them.
 * CaptionFaults starts the walk at `top` and collects one text line per fault.
 */
#include "support/CaptionCheck.h"

#include <wx/anybutton.h>
#include <wx/checkbox.h>
#include <wx/dcclient.h>
#include <wx/stattext.h>
#include <wx/window.h>

namespace {

// The class name and the quoted label that open every fault line.
std::string Describe(const wxWindow& window, const wxString& label)
{
    return wxString(window.GetClassInfo()->GetClassName()).ToStdString() + " \"" +
           label.ToStdString() + "\"";
}

std::string SizeText(const wxSize& size)
{
    return std::to_string(size.x) + "x" + std::to_string(size.y);
}

void Check(const wxWindow& window, std::vector<std::string>& faults)
{
    for (const wxWindow* child : window.GetChildren()) {
        if (child->IsTopLevel() || !child->IsShown())
            continue;
        wxSize needed;
        wxString label;
        // The label's extent is measured with the control's own font; an empty label leaves
        // `needed` at 0x0, so it never fails the size check.
        if (const auto* text = dynamic_cast<const wxStaticText*>(child)) {
            label = text->GetLabelText();
            // Several lines: the widest and all of them.
            if (!label.empty()) {
                wxClientDC dc(const_cast<wxStaticText*>(text));
                dc.SetFont(text->GetFont());
                needed = dc.GetMultiLineTextExtent(label);
            }
        } else if (dynamic_cast<const wxAnyButton*>(child) != nullptr ||
                   dynamic_cast<const wxCheckBox*>(child) != nullptr) {
            label = child->GetLabel();
            needed = child->GetBestSize();
        } else {
            Check(*child, faults);
            continue;
        }
        const wxSize size = child->GetSize();
        if (size.x < needed.x || size.y < needed.y)
            faults.push_back(Describe(*child, label) + " is " + SizeText(size) + ", needs " +
                             SizeText(needed));
        // Child positions are relative to the parent's client area, hence the origin at 0,0: a
        // child at 90,0 and 20 wide in a 100-wide parent reaches 110 and is reported.
        const wxRect inside(wxPoint(0, 0), window.GetClientSize());
        if (!inside.Contains(child->GetRect()))
            faults.push_back(Describe(*child, label) + " at " +
                             std::to_string(child->GetPosition().x) + "," +
                             std::to_string(child->GetPosition().y) + " size " + SizeText(size) +
                             " lies outside its parent's " + SizeText(inside.GetSize()));
    }
}

} // namespace

std::vector<std::string> CaptionFaults(const wxWindow& top)
{
    std::vector<std::string> faults;
    Check(top, faults);
    return faults;
}
