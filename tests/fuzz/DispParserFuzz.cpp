// Hands arbitrary text to the definition parser as a whole disposition file,
// read through the INI text reader as a load reads it. Every error report is
// answered Yes (ignore all), so the parse runs to its end however broken the
// text is. The parse must not crash or hang; the model it builds is then
// written back as a definition (the writer walks everything the parser made)
// and released.
#include "FuzzSupport.h"

#include "foundation/DispKeyTable.h"
#include "foundation/OrgConfig.h"
#include "files/OrgDefinitionParser.h"
#include "files/OrgDispWriter.h"
#include "files/OrgFile.h"

#include <wx/fileconf.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

using fuzz::Check;

namespace {

// The file every input is written to; one per fuzzing process.
const std::string& InputPath()
{
    static const std::string path = fuzz::ScratchPath("in.disp");
    return path;
}

} // namespace

// The parser builds a general for every Setzer combination: 512 in the default
// numbering, which took nine tenths of each input's time reading and writing
// the same sections over and over, so that the target managed a few inputs a
// second. Settings of the 65-combination numbering (held in memory) run the
// same code on eight times fewer generals.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    delete wxConfigBase::Set(new wxFileConfig(wxString(), wxString(), wxString(), wxString(), 0));
    static OrgConfig settings;
    settings.SetSetzerType(1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::UsePrompt();

    if (!fuzz::WriteBytes(InputPath(), data, size))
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
