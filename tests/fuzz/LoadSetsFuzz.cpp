// Reads arbitrary "key=value" lines as the group "LoadSets" of a disposition
// or user settings file, with every error ignored. What was read must survive
// the writer and a second read unchanged, and the active choice must name a
// set that exists (or the ad hoc set, or "(full)").
#include "FuzzSupport.h"

#include "files/OrgLoadSets.h"

#include <cstddef>
#include <cstdint>

using fuzz::Check;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::UsePrompt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    OrgIniFile file;
    fuzz::FillSection(file, "LoadSets", data, size);
    OrgIniValues reader;
    reader.file = &file;
    OrgLoadSets sets;
    sets.Read(reader);
    Check(sets.Active >= -1 && sets.Active <= static_cast<int>(sets.Sets.size()));
    Check(sets.Sets.size() <= 999);

    OrgIniFile written;
    OrgIniValues writer;
    writer.file = &written;
    sets.Write(writer);
    sets.WriteSettings(writer); // over no base: into "_LoadSets", with the ad hoc set
    for (int32_t s = 0; s < written.GetSectionCount(); ++s)
        Check(written.GetSectionName(s) == "LoadSets" || written.GetSectionName(s) == "_LoadSets");
    // An empty ad hoc set is left out: no key reads as no stops.
    Check(written.GetValue("_LoadSets", "AdHoc", LoadSetBitsToHex(OrgLoadSetBits())) ==
          LoadSetBitsToHex(sets.AdHoc));

    OrgIniValues again;
    again.file = &written;
    OrgLoadSets reread;
    reread.Read(again);
    Check(again.errorText.empty());
    Check(reread.Sets.size() == sets.Sets.size());
    Check(reread.Active == sets.Active);
    for (size_t i = 0; i < sets.Sets.size(); ++i)
        Check(reread.Sets[i].Bits == sets.Sets[i].Bits);
    for (const OrgLoadSet& set : sets.Sets)
        Check(LoadSetBitsFromHex(LoadSetBitsToHex(set.Bits)) == set.Bits);
    return 0;
}
