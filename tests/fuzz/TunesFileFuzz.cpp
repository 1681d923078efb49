// Hands arbitrary text to the tuning list as "Tunes.ini" beside the program,
// every error answered Yes so the whole file is read. The list never holds
// more tunings than the file may announce, every deviation lies in
// -100..100, every name is there and within its length, and an index beyond
// the list is the equal temperament.
#include "FuzzSupport.h"

#include "console/ExImageFiles.h"
#include "console/OrgTuneList.h"

#include <cstddef>
#include <cstdint>
#include <string>

#include <sys/stat.h>

using fuzz::Check;

namespace {

std::string folder;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::UsePrompt();
    folder = fuzz::ScratchPath("tunes");
    ::mkdir(folder.c_str(), 0700);
    SetExProgramPath(wxString::FromUTF8(folder + "/pelmora"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Check(fuzz::WriteBytes(folder + "/Tunes.ini", data, size));
    for (const char* language : {"", "hu", "de"}) {
        SetTuneLanguageName(language);
        OrgTuneList list;
        Check(theTuneList == &list);
        Check(fuzz::Within(list.Count(), 0, OrgTuneList::MaxTunes));
        for (int i = -1; i <= list.Count(); ++i) {
            const OrgTune tune = list.GetName(i);
            Check(!tune.name.empty());
            Check(tune.name.length() <= static_cast<size_t>(OrgTuneList::MaxNameLength));
            for (int cents : tune.cents)
                Check(fuzz::Within(cents, -100, 100));
            if (i < 0 || i == list.Count())
                Check(tune.name == "Equal");
        }
    }
    Check(theTuneList == nullptr);
    return 0;
}
