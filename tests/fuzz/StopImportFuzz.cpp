// Hands arbitrary bytes to the stop import as an *.spx file. The first byte
// picks the key form, the organ's windchest count and whether errors are
// ignored or stop the import. The import must not crash; a failed import must
// leave the stop exactly as it was, a successful one must size the run-time
// lists to the pipe count; and what a clean import read must export and import
// again unchanged.
#include "FuzzSupport.h"

#include "foundation/DispKeyTable.h"
#include "files/OrgFile.h"
#include "model/OrgStop.h"

#include <wx/msgdlg.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

using fuzz::Check;

namespace {

// The definition as its writer puts it: every field in one comparable text.
std::string Definition(const OrgStopCommon& stop)
{
    OrgIniFile file;
    OrgIniValues writer;
    writer.file = &file;
    stop.WriteDefinition(writer, "Stop");
    std::string text;
    for (int32_t k = 0; k < file.GetKeyCount("Stop"); ++k)
        text += std::string(file.GetKeyLine("Stop", k).utf8_str()) + "\n";
    return text;
}

std::string TempPath(const char* tag)
{
    return fuzz::ScratchPath(std::string(tag) + ".spx");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    fuzz::TestOrgan organ(data[0]);
    organ->NumberOfWindchestGroups = static_cast<int16_t>((data[0] >> 1) & 7);
    // Yes ignores every further error; Cancel stops at the first.
    fuzz::FuzzPrompt& prompt = fuzz::UsePrompt((data[0] & 16) != 0 ? wxCANCEL : wxYES);

    const std::string path = TempPath("in");
    // An input that cannot be written fails the import below.
    fuzz::WriteBytes(path, data + 1, size - 1);
    OrgStop stop;
    stop.Pipe = {"keep.wav"};
    stop.NumberOfLogicalPipes = 1;
    stop.sampleIndex = {3};
    const std::string before = Definition(stop);
    prompt.questions = 0;
    if (!stop.ImportFromFile(path)) {
        Check(Definition(stop) == before);
        Check(stop.sampleIndex.size() == 1 && stop.sampleIndex[0] == 3);
    } else {
        const size_t pipes = static_cast<size_t>(stop.NumberOfLogicalPipes);
        Check(stop.Pipe.size() == pipes && stop.sampleIndex.size() == pipes &&
              stop.voiceSlot.size() == pipes && stop.soundingMark.size() == pipes);
        for (int32_t index : stop.sampleIndex)
            Check(index == -1);
        // Values that were reported and ignored read as the lower ends of
        // their ranges, which need not be valid again; only a clean import
        // must survive the round trip.
        if (prompt.questions != 0) {
            std::remove(path.c_str());
            return 0;
        }
        const std::string out = TempPath("out");
        Check(stop.ExportToFile(out));
        OrgStop again;
        prompt.AnswerAll(wxCANCEL);
        Check(again.ImportFromFile(out));
        Check(Definition(again) == Definition(stop));
        std::remove(out.c_str());
    }
    std::remove(path.c_str());
    return 0;
}
