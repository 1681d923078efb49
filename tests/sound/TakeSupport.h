#pragma once
// Recordings in the sound tests: a take started as Record… answered with a
// file starts it, and the file read back.
#include "sound/OrgSound.h"
#include "support/ScriptedPrompt.h"

#include <wx/string.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

// Starts recording `sound` into `path`, as Record… answered with that file
// does; the take's open file, or null when it did not start.
inline std::FILE* StartTake(OrgSound& sound, const std::string& path)
{
    TestPrompt().ChooseFiles({wxString(path)});
    sound.OpenWAV();
    return sound.wavFile.load();
}

// Every byte of the file at `path`; empty when there is none.
inline std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
