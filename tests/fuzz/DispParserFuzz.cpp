// Hands arbitrary text to the definition parser as a whole disposition file,
// read through the INI text reader as a load reads it. Every error report is
// answered Yes (ignore all), so the parse runs to its end however broken the
// text is. The parse must not crash or hang; the model it builds is then
// written back as a definition (the writer walks everything the parser made)
// and released.
#include "files/DispKeyTable.h"
#include "files/OrgDefinitionParser.h"
#include "files/OrgDispWriter.h"
#include "files/OrgFile.h"
#include "foundation/OrgIniFile.h"
#include "foundation/OrgIniValues.h"
#include "foundation/OrgPrompt.h"

#include <wx/msgdlg.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

class YesPrompt : public OrgPrompt {
public:
    int ShowMessage(const wxString&, const wxString&, long, wxWindow*) override { return wxYES; }
    OrgCheckedAnswer AskWithCheckBox(const wxString&, const wxString&, const wxString&,
                                     wxWindow*) override
    {
        return {wxOK, false};
    }
};

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// The file every input is written to; one per fuzzing process.
const std::string& InputPath()
{
    static const std::string path =
        "/tmp/pelmora-fuzz-disp-" + std::to_string(static_cast<long>(getpid())) + ".disp";
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static YesPrompt prompt;
    SetPrompt(&prompt);

    std::FILE* out = std::fopen(InputPath().c_str(), "wb");
    if (!out)
        return 0;
    const bool written = std::fwrite(data, 1, size, out) == size;
    std::fclose(out);
    if (!written)
        return 0;

    OrgIniFile file;
    const bool loaded = file.Load(wxString::FromUTF8(InputPath()));
    std::remove(InputPath().c_str());
    if (!loaded)
        return 0;
    OrgIniValues values;
    values.file = &file;
    {
        OrgFile organ;
        organ.DispositionPath = wxString::FromUTF8(InputPath());
        const wxString error = ParseDefinition(organ, values, nullptr);
        // Yes ignores every further problem: nothing stops the parse.
        Check(error.empty());
        Check(DispKeyMode == 0 || DispKeyMode == 1);
        Check(organ.NLay >= 1 && organ.NLay <= 99 && organ.CurrLay >= 0 &&
              organ.CurrLay < organ.NLay);
        Check(organ.LayoutNames.size() == static_cast<size_t>(organ.NLay));
        Check(organ.BassCoupler && organ.DiscantCoupler && organ.Locker);
        Check(organ.Windchests.size() == static_cast<size_t>(organ.NumberOfWindchestGroups) + 1);

        DispKeyMode = 1;
        OrgIniFile image;
        OrgIniValues writer;
        writer.file = &image;
        WriteDispositionDefinition(organ, writer);
        Check(image.HasSection("Main"));
    }
    Check(theOrgan == nullptr);
    DispKeyMode = 0;
    return 0;
}
