#pragma once
// Shared by the definition parser and writer tests: small definitions written
// by the tests themselves, and a fixture that parses one into a fresh organ.
#include "foundation/DispKeyTable.h"
#include "files/OrgDefinitionParser.h"
#include "files/OrgFile.h"
#include "foundation/OrgConfig.h"
#include "foundation/OrgIniFile.h"
#include "foundation/OrgIniValues.h"
#include "support/RecordingStatusLine.h"
#include "support/ScriptedPrompt.h"
#include "support/TempDir.h"
#include "support/TestSettings.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace definition_test {

// INI text with LF line ends; the reader takes them as well as CR LF.
using Keys = std::vector<std::pair<std::string, std::string>>;

struct Section {
    std::string name;
    Keys keys;
};

inline std::string IniText(const std::vector<Section>& sections)
{
    std::string out;
    for (const Section& section : sections) {
        out += "[" + section.name + "]\n";
        for (const auto& kv : section.keys)
            out += kv.first + "=" + kv.second + "\n";
        out += "\n";
    }
    return out;
}

// The smallest short-form organ: one manual without a pedal. `extra` keys go
// before the defaults (the first of duplicate keys wins); `omit` names a
// default key to leave out.
inline std::vector<Section> SmallOrgan(const Keys& extra = {}, const std::string& omit = "")
{
    Keys main = extra;
    const Keys defaults = {{"W", "MEDIUM"},      {"H", "MEDIUM"},      {"Ped", "N"},
                           {"NMan", "1"},        {"CtrlFont", "Sans"}, {"KbdFont", "Sans"},
                           {"LblFont", "Serif"}, {"DSCols", "4"},      {"DSRows", "2"}};
    for (const auto& kv : defaults)
        if (kv.first != omit)
            main.push_back(kv);
    const Keys manual = {
        {"LogKey", "56"}, {"Key0", "1"}, {"Note0", "36"}, {"AccKey", "56"}, {"MidiIn", "1"}};
    return {{"Main", main}, {"Man0", manual}, {"Man1", manual}, {"Man2", manual}};
}

class ParserFixture : public ::testing::Test {
protected:
    void TearDown() override
    {
        organ.reset();
        DispKeyMode = 0;
    }

    // Parses `text` from the file `name` in the test's folder into a fresh
    // organ whose DispositionPath is that file.
    wxString Parse(const std::string& text, const std::string& name = "Organ.disp")
    {
        return ParsePath(dir.Write(name, text));
    }
    wxString Parse(const std::vector<Section>& sections, const std::string& name = "Organ.disp")
    {
        return Parse(IniText(sections), name);
    }
    // Parses the definition file at `path`.
    wxString ParsePath(const std::string& path)
    {
        file = std::make_unique<OrgIniFile>();
        EXPECT_TRUE(file->Load(wxString::FromUTF8(path)));
        values = OrgIniValues();
        values.file = file.get();
        organ.reset();
        organ = std::make_unique<OrgFile>();
        organ->DispositionPath = wxString::FromUTF8(path);
        return ParseDefinition(*organ, values, nullptr);
    }

    // The settings the parser reads (SetzerType, the built-in couplers).
    TestSettings settings;
    OrgConfig& config = settings.Open();
    TempDir dir;
    std::unique_ptr<OrgIniFile> file;
    OrgIniValues values;
    std::unique_ptr<OrgFile> organ;
};

// Records what the writer shows in the toolbar, with the loaded organ's
// save-running flag at each call.
class RecordingToolbar : public RecordingStatusLine {
public:
    void SetStatusText(const wxString& text) override
    {
        RecordingStatusLine::SetStatusText(text);
        savingAtStatus.push_back(theOrgan != nullptr && theOrgan->Saving);
    }
    void SetProgress(int percent) override
    {
        RecordingStatusLine::SetProgress(percent);
        savingAtProgress.push_back(theOrgan != nullptr && theOrgan->Saving);
    }

    std::vector<bool> savingAtStatus;
    std::vector<bool> savingAtProgress;
};

} // namespace definition_test
