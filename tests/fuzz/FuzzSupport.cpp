/*
 * Implements the helpers the fuzz targets share: a scripted prompt that answers message boxes turn
 * by turn, checks that abort, conversion of input bytes into INI keys, scratch files and the test
 * organ. UsePrompt resets one static FuzzPrompt and installs it. FillSection and FillSections
 * split the bytes at newlines and pass each line to AddKey. Every scratch path lies in one folder
 * per process, made on first use and removed at exit. TestOrgan sets the globals theOrgan and
 * DispKeyMode while it lives.
 */
#include "FuzzSupport.h"

#include "foundation/DispKeyTable.h"
#include "files/OrgFile.h"

#include <wx/msgdlg.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <dirent.h>
#include <unistd.h>

namespace fuzz {

void FuzzPrompt::AnswerAll(int answer)
{
    answer_ = answer;
    turn_ = 0;
    questions = 0;
}

void FuzzPrompt::AnswerFromBits(uint8_t bits)
{
    // Zero makes NextAnswer draw from bits_; AnswerAll also resets the turn and the question
    // count.
    AnswerAll(0);
    bits_ = bits;
}

int FuzzPrompt::NextAnswer()
{
    // The turn advances for OK-only boxes too, so a plain message uses up one pair of bits.
    const int turn = turn_++;
    if (answer_ != 0)
        return answer_;
    // Bit 0 is never read here, since TestOrgan uses it for the key form. For example, bits 24
    // gives turn 0 (24>>1)&3 = 0, Yes; turn 1 (24>>3)&3 = 3, Cancel; turn 2 (24>>5)&3 = 0, Yes;
    // turn 3 repeats turn 0.
    const int pick = (bits_ >> (1 + 2 * (turn % 3))) & 3;
    return pick == 0 ? wxYES : pick == 1 ? wxNO : wxCANCEL;
}

int FuzzPrompt::ShowMessage(const wxString&, const wxString&, long style, wxWindow*)
{
    const int answer = NextAnswer();
    // A box with neither Yes/No nor Cancel gets OK and is not counted as a question.
    if ((style & (wxYES_NO | wxCANCEL)) == 0)
        return wxOK;
    ++questions;
    return answer;
}

OrgCheckedAnswer FuzzPrompt::AskWithCheckBox(const wxString&, const wxString&, const wxString&,
                                             wxWindow*)
{
    // While answers come from bits, answer_ is 0, so check-box questions get Cancel.
    return {answer_ == wxYES ? wxOK : wxCANCEL, false};
}

FuzzPrompt& UsePrompt(int answer)
{
    static FuzzPrompt prompt;
    prompt.AnswerAll(answer);
    SetPrompt(&prompt);
    return prompt;
}

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

bool Within(int value, int low, int high)
{
    return value >= low && value <= high;
}

namespace {

// Calls each(line) for every '\n'-separated line of the bytes.
template <typename Each> void ForEachLine(const uint8_t* data, size_t size, Each each)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        each(text.substr(start, end - start));
        // A trailing '\n' moves start past the end, so no empty last line is passed on.
        start = end + 1;
    }
}

void AddKey(OrgIniFile& file, const wxString& group, const std::string& line)
{
    const size_t eq = line.find('=');
    if (eq == std::string::npos || eq == 0)
        return;
    const wxString key = wxString::FromUTF8(line.substr(0, eq));
    if (!key.empty())
        file.SetValue(group, key, wxString::FromUTF8(line.substr(eq + 1)));
}

} // namespace

void FillSection(OrgIniFile& file, const wxString& group, const uint8_t* data, size_t size)
{
    ForEachLine(data, size, [&](const std::string& line) { AddKey(file, group, line); });
}

void FillSections(OrgIniFile& file, const wxString& first, const uint8_t* data, size_t size)
{
    wxString section = first;
    ForEachLine(data, size, [&](const std::string& line) {
        // The size must exceed 2, so "[]" is not a header; it falls to AddKey and is skipped for
        // lacking '='. When first is empty, keys before any header are dropped.
        if (line.size() > 2 && line[0] == '[' && line.back() == ']')
            section = wxString::FromUTF8(line.substr(1, line.size() - 2));
        else if (!section.empty())
            AddKey(file, section, line);
    });
}

bool WriteBytes(const std::string& path, const uint8_t* data, size_t size)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(data, 1, size, f) == size;
    // The file is closed even after a short write; both results decide the return.
    return std::fclose(f) == 0 && ok;
}

std::string ReadBytes(const std::string& path)
{
    std::string bytes;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0)
            bytes.append(buffer, got);
        std::fclose(f);
    }
    return bytes;
}

namespace {

// The folder of this process's scratch files: the parser looks for files
// beside the disposition it reads, and a folder shared with other programs
// made every input walk all their files.
std::string ScratchFolder()
{
    // Never destroyed: the exit handler that removes the folder runs after
    // the static objects made before it are gone.
    static const std::string* const folder = [] {
        // The string lives on the heap and is never freed, so the exit handler can still read it.
        // mkdtemp fills in the XXXXXX in place.
        auto* pattern = new std::string(
            std::string(::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + "/pelmora-fuzz-XXXXXX");
        if (!::mkdtemp(pattern->data())) {
            *pattern = "/tmp";
            return pattern;
        }
        std::atexit([] { RemoveScratchFolder(); });
        return pattern;
    }();
    return *folder;
}

} // namespace

void RemoveScratchFolder()
{
    const std::string folder = ScratchFolder();
    // The fallback /tmp is shared, so it is never emptied or removed.
    if (folder == "/tmp")
        return;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir))
            if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
                ::unlink((folder + "/" + entry->d_name).c_str());
        ::closedir(dir);
    }
    ::rmdir(folder.c_str());
}

std::string ScratchPath(const std::string& name)
{
    return ScratchFolder() + "/" + name;
}

TestOrgan::TestOrgan(uint8_t first) : organ_(std::make_unique<OrgFile>())
{
    theOrgan = organ_.get();
    DispKeyMode = first & 1;
}

TestOrgan::~TestOrgan()
{
    theOrgan = nullptr;
}

} // namespace fuzz
