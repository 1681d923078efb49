// The stop export file (*.spx): one section "Stop" holding the definition of
// one stop (its OrgStopCommon part), in the key form in force. The drawstop
// part of the stop is neither written nor touched.
#include "model/OrgStop.h"

#include "foundation/ShowErrorBox.h"
#include "model/OrgModel.h"
#include "foundation/OrgIniFile.h"
#include "foundation/OrgIniValues.h"

#include <wx/intl.h>

#include <algorithm>

namespace {

// The same name in both key forms; looked up without regard to case.
const char* const ExportSection = "Stop";

} // namespace

bool OrgStop::ExportToFile(const wxString& path) const
{
    OrgIniFile file;
    OrgIniValues writer;
    writer.file = &file;
    OrgStopCommon::WriteDefinition(writer, ExportSection);
    return file.Save(path);
}

bool OrgStop::ImportFromFile(const wxString& path)
{
    OrgIniFile file;
    if (!file.Load(path)) {
        ShowErrorBox(_("Error reading file: ") + path);
        return false;
    }
    if (!file.HasSection(ExportSection)) {
        // Named, as the user may have chosen among several files.
        ShowErrorBox(_("Invalid file format") + "\n" + path);
        return false;
    }
    OrgIniValues values;
    values.file = &file;
    values.fileName = path;
    // Read aside and take it over only when the whole definition was read, so
    // that a failed import leaves the stop as it was.
    OrgStopCommon imported;
    const int windchests = theOrganModel != nullptr ? theOrganModel->NumberOfWindchestGroups : 0;
    imported.ReadDefinition(values, ExportSection, windchests);
    // The reader's own box told the user of the value it stopped at.
    if (!values.errorText.empty())
        return false;
    static_cast<OrgStopCommon&>(*this) = std::move(imported);
    const size_t pipes = static_cast<size_t>(std::max<int16_t>(NumberOfLogicalPipes, 0));
    // No pipe has a sample until the caller reloads them.
    sampleIndex.assign(pipes, -1);
    voiceSlot.assign(pipes, nullptr);
    soundingMark.assign(pipes, 0);
    return true;
}
