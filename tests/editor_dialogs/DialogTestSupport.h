#pragma once
// What the tests of the editor's value dialogs share: a receiver that notes
// every report a dialog makes through the preview callback, and text typed
// into a combo box as the toolkit sends it.
#include "editor/PreviewCallback.h"
#include "platform/OrgReplaceable.h"

#include <gtest/gtest.h>
#include <wx/combobox.h>

#include <array>
#include <vector>

namespace dialog_test {

using Report = std::array<int, 5>;

class PreviewRecorder {
public:
    std::vector<Report> reports;

private:
    OrgScopedSet<PreviewCallback> install_{SetPreviewCallback,
                                           [this](int a, int b, int c, int d, int e) {
                                               reports.push_back({a, b, c, d, e});
                                           }};
};

// The user types `text` into the editable combo box `id` of `top`.
inline void SendComboText(wxWindow* top, int id, const wxString& text)
{
    auto* combo = dynamic_cast<wxComboBox*>(top->FindWindow(id));
    ASSERT_NE(combo, nullptr) << "no combo box " << id;
    combo->ChangeValue(text);
    wxCommandEvent event(wxEVT_TEXT, id);
    event.SetString(text);
    event.SetEventObject(combo);
    combo->GetEventHandler()->ProcessEvent(event);
}

} // namespace dialog_test
