// What the fuzz targets share: the prompt, a check that
// aborts (so the fuzzer records the input), turning the input into the keys of
// one section, a test organ, and writing a control back and reading it again.
#pragma once

#include "foundation/OrgIniFile.h"
#include "foundation/OrgIniValues.h"
#include "foundation/OrgPrompt.h"

#include <wx/defs.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

class OrgFile;

namespace fuzz {

// The prompt of every target. Each message box takes a turn: one that offers
// a choice (a reader's error question: Yes ignores every further error, No
// goes on to the next, Cancel stops) gets the answer of its turn, one with
// only OK gets OK. A question with a check box gets OK while every box gets
// Yes, else Cancel.
class FuzzPrompt : public OrgPrompt {
public:
    // Every box gets `answer` (wxYES, wxNO or wxCANCEL).
    void AnswerAll(int answer);
    // Box n (from 0) gets the pair of bits 1 + 2 * (n % 3) of `bits`: 0 Yes,
    // 1 No, else Cancel; so an input's first byte can pick the answers.
    void AnswerFromBits(uint8_t bits);

    int ShowMessage(const wxString&, const wxString&, long style, wxWindow*) override;
    OrgCheckedAnswer AskWithCheckBox(const wxString&, const wxString&, const wxString&,
                                     wxWindow*) override;

    // The boxes that offered a choice since the last AnswerAll or AnswerFromBits.
    int questions = 0;

private:
    int NextAnswer();

    int answer_ = wxYES; // 0 while the answers come from bits_
    uint8_t bits_ = 0;
    int turn_ = 0;
};

// Installs the process's one FuzzPrompt and has it answer every box with
// `answer`; returns it, for a target that scripts its answers further.
FuzzPrompt& UsePrompt(int answer = wxYES);

// Aborts when the condition fails.
void Check(bool condition);

bool Within(int value, int low, int high);

// Every line "key=value" of the bytes becomes one key of the group; lines
// without '=' or with an empty key are skipped.
void FillSection(OrgIniFile& file, const wxString& group, const uint8_t* data, size_t size);

// As FillSection, but a line "[name]" opens the section the following keys go
// to; the keys before the first such line go to the section first.
void FillSections(OrgIniFile& file, const wxString& first, const uint8_t* data, size_t size);

// Writes the bytes to a file; false when it could not be written whole.
bool WriteBytes(const std::string& path, const uint8_t* data, size_t size);

// The whole file at `path`; empty when it cannot be read.
std::string ReadBytes(const std::string& path);

// A scratch file name of this process: `name` in a folder of its own
// ("pelmora-fuzz-XXXXXX") in memory (/dev/shm) where there is a memory file
// system, else in /tmp. Saves sync their files, and a file created, synced
// and removed on a busy disk for every input cost more than the parse. The
// folder goes when the process ends.
std::string ScratchPath(const std::string& name);
// Removes the scratch folder and what is left in it.
void RemoveScratchFolder();

// The organ under test, installed as theOrgan for the life of this object.
// Bit 0 of the first input byte picks the key form.
class TestOrgan {
public:
    explicit TestOrgan(uint8_t first);
    ~TestOrgan();
    TestOrgan(const TestOrgan&) = delete;
    TestOrgan& operator=(const TestOrgan&) = delete;

    OrgFile& operator*() const { return *organ_; }
    OrgFile* operator->() const { return organ_.get(); }

private:
    std::unique_ptr<OrgFile> organ_; // on the heap: the organ is large
};

template <typename Control> void WriteTo(Control& control, OrgIniFile& file, const wxString& group)
{
    OrgIniValues writer;
    writer.file = &file;
    control.WriteDefinition(writer, group);
}

// Reads the control's definition; returns the error the reader kept.
template <typename Control, typename... Extra>
wxString ReadFrom(Control& control, OrgIniFile& file, const wxString& group, Extra&&... extra)
{
    OrgIniValues reader;
    reader.file = &file;
    control.ReadDefinition(reader, group, std::forward<Extra>(extra)...);
    return reader.errorText;
}

// Writes the control to a fresh section and reads that into again (set up by
// the caller as a reader expects); returns the error the second read kept.
template <typename Control, typename... Extra>
wxString Reread(Control& control, Control& again, const wxString& group, Extra&&... extra)
{
    OrgIniFile written;
    WriteTo(control, written, group);
    return ReadFrom(again, written, group, std::forward<Extra>(extra)...);
}

} // namespace fuzz
