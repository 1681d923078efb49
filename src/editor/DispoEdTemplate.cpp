// "&New...": a new organ starts from a minimal disposition (one manual, no
// pedal, one windchest group, no stops) that the editor then opens.
#include "editor/DispoEd.h"

#include "editor/DispoEdRules.h"
#include "files/MakeUserFilePath.h"
#include "files/OrgFile.h"
#include "files/OrgSkinImages.h"
#include "foundation/OrgCommandIds.h"
#include "foundation/OrgPrompt.h"
#include "foundation/OrgUtil.h"
#include "foundation/SaveProblemText.h"
#include "model/OrgFrameLink.h"
#include "model/OrgManual.h"
#include "platform/ReplaceFile.h"

#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>

namespace {

// The lines of the new disposition, in the short key names.
wxString TemplateText()
{
    const wxString lines[] = {
        "[Main]",
        "ChurchName=Pelmora",
        "ChurchAdr=Szeged",
        "NMan=1",
        "Ped=N",
        "W=SMALL",
        "H=SMALL",
        "CtrlFont=Arial",
        "KbdFont=Arial",
        "LblFont=Arial",
        "KbdColor=BLACK",
        "DSCols=2",
        "DSRows=1",
        "Amp=100",
        "",
        "[Man1]",
        "Name=" + ManualLabels[1],
        "Show=Y",
        "LogKey=49",
        "AccKey=49",
        "Key0=1",
        "Note0=36",
        "MidiIn=2",
        "",
        "[Wnd1]",
        "NEnc=0",
        "NTrm=0",
    };
    wxString text;
    for (const wxString& line : lines)
        text += line + "\r\n";
    return text;
}

// Writes the template as every save replaces a file: a failure leaves an
// existing file as it was, and a link at `path` stays, its file replaced.
// Empty when written, else why not.
wxString WriteTemplate(const wxString& path)
{
    int systemError = 0;
    const replace_file::Problem problem = replace_file::ReplaceContents(
        std::string(path.fn_str()), TemplateText().utf8_string(), &systemError);
    return problem == replace_file::Problem::None
               ? wxString()
               : SaveProblemText(path, problem, systemError);
}

// Whether a disposition at `path` would be `organ`'s own file or take the
// user file that `organ` writes its settings to.
bool SharesFilesWith(const OrgFile& organ, const wxString& path)
{
    return wxFileName(path).SameAs(wxFileName(organ.DispositionPath)) ||
           MakeUserFilePath(path) == MakeUserFilePath(organ.DispositionPath) ||
           (!organ.SettingsPath.empty() && MakeUserFilePath(path) == organ.SettingsPath);
}

} // namespace

void DispoEd::OnNewDisposition()
{
    wxString folder;
    if (const OrgFile* organ = theOrgan)
        folder = DispositionFolder(*organ);
    wxString path =
        GetPrompt().ChooseSaveFile(_("Give a name for the new disposition!"),
                                   _("Disposition files (*.disp)|*.disp"), folder, this);
    if (path.empty())
        return;
    if (wxFileName(path).GetExt().empty())
        path += ".disp";
    // A pending save of the organ now loaded is written first: it may be the
    // very file that the template replaces.
    FlushAutoSave();
    if (theOrgan != nullptr && !theOrgan->WaitForSave())
        return;
    // An organ keeps its settings in the user file named after its
    // disposition, and writes them as it closes. When the new disposition is
    // the loaded organ's own file, or shares its user file, the organ closes
    // now, before the new file exists, so that nothing of it lands there.
    if (theOrgan != nullptr && SharesFilesWith(*theOrgan, path)) {
        if (OrgFrameLink* frame = GetOrgFrameLink())
            frame->RunMenuCommand(OrgCmd::Close);
        if (theOrgan != nullptr)
            return; // the organ is busy and stays: nothing is replaced
    }
    const wxString why = WriteTemplate(path);
    if (!why.empty()) {
        GetPrompt().ShowMessage(_("File creation error!") + "\n" + why, MessageCaption(),
                                wxOK | wxCENTRE);
        return;
    }
    // No settings of an earlier organ of that name apply to the new one.
    RemoveFileIfExists(MakeUserFilePath(path));
    // The frame opens an editor on the new file only when none is open, and
    // without an organ nothing else would close this one.
    Hide();
    if (OrgFrameLink* frame = GetOrgFrameLink())
        frame->PostMenuCommandWithString(OrgCmd::DispositionEditor, path);
    Destroy();
}
