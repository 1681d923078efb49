#include "editor/DispoEdRules.h"

#include "console/ExFrameList.h"
#include "files/OrgFile.h"
#include "foundation/DoNotAskAgain.h"
#include "foundation/OrgConfig.h"
#include "model/OrgControl.h"
#include "model/StructureRef.h"

#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/msgdlg.h>

#include <algorithm>

bool ConfirmPipesFileDeletion(wxWindow* parent)
{
    // A value prompt's live preview may reach here again while the question
    // is open; that edit waits for the first answer.
    static bool asking = false;
    if (asking)
        return false;
    OrgFile* organ = theOrgan;
    if (organ == nullptr || organ->DispositionPath.empty())
        return true;
    wxFileName cache(organ->DispositionPath);
    cache.SetExt("pipes");
    const wxString path = cache.GetFullPath();
    if (!wxFileExists(path))
        return true;

    int answer = g_orgConfig != nullptr ? g_orgConfig->GetPipesFileDelete() : AnswerAsk;
    if (answer == AnswerNo)
        answer = AnswerAsk;
    asking = true;
    const bool yes = AskWithDoNotAskAgain(
        parent,
        _("Some modified data is stored in the .PIPES file, too. It must be deleted now.\nYou can "
          "regenerate it any time using the Pelmora/PIPES creation menu."),
        &answer);
    asking = false;
    if (!yes)
        return false;
    // Only a permanent yes is kept: a "no" must ask again next time.
    if (answer != AnswerAsk && g_orgConfig != nullptr)
        g_orgConfig->SetPipesFileDelete(answer);

    bool removed = false;
    {
        wxLogNull quiet; // the failure is told in the editor's own words
        removed = wxRemoveFile(path);
    }
    if (!removed || wxFileExists(path)) {
        ShowEditorMessage(path + _("\nFile deletion unsuccessfull!"));
        return false;
    }
    return true;
}

wxString CollectUsers(uint32_t code, int index, int division)
{
    wxString text;
    if (OrgFile* organ = theOrgan) {
        const StructureRef ref{index, division, 0};
        organ->NotifyStructureChange(code, &ref, nullptr, &text);
    }
    return text;
}

void NotifyDeleted(uint32_t code, int index, int division)
{
    if (OrgFile* organ = theOrgan) {
        const StructureRef ref{index, division, 0};
        organ->NotifyStructureChange(code, &ref, nullptr, nullptr);
    }
}

wxString DefaultName(const wxString& format, const std::vector<wxString>& taken)
{
    for (int k = 1;; ++k) {
        wxString name = wxString::Format(format, k);
        if (std::find(taken.begin(), taken.end(), name) == taken.end())
            return name;
    }
}

int SmallestFreeNumber(const std::vector<int>& used, int first, int last)
{
    for (int n = first; n <= last; ++n)
        if (std::find(used.begin(), used.end(), n) == used.end())
            return n;
    return -1;
}

void PrepareNewConsoleControl(OrgDispControl& control)
{
    const OrgFile* organ = theOrgan;
    const int layouts = organ != nullptr ? std::max<int>(organ->NLay, 1) : 1;
    control.SetLayoutCount(layouts);
    control.displayed = true;
    // The current layout shows it too, so that a save keeps it displayed.
    const int current = organ != nullptr ? organ->CurrLay : 0;
    if (current >= 0 && current < layouts)
        control.displayedPerLayout[static_cast<size_t>(current)] = true;
}

void UnlinkFromPanels(OrgControl* control)
{
    if (OrgFile* organ = theOrgan; organ != nullptr && control != nullptr)
        PanelWindows(*organ).UnlinkControl(control);
}

void SwapPanelLinks(OrgControl* a, OrgControl* b)
{
    if (OrgFile* organ = theOrgan; organ != nullptr && a != nullptr && b != nullptr && a != b)
        PanelWindows(*organ).SwapControlLinks(a, b);
}

void ShiftLinksForDelete(const std::vector<OrgControl*>& places, size_t index)
{
    if (index >= places.size())
        return;
    UnlinkFromPanels(places[index]);
    const size_t last = places.size() - 1;
    if (last == index)
        return;
    // The last place is vacated; then each place's links pass to the object
    // that moves into it, from the end so nothing is passed twice.
    UnlinkFromPanels(places[last]);
    for (size_t k = last - 1; k > index; --k)
        SwapPanelLinks(places[k], places[k + 1]);
}

void ExchangeLinks(OrgControl* a, OrgControl* b)
{
    SwapPanelLinks(a, b);
}
