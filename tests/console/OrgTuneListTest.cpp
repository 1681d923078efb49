// The tuning list read from "Tunes.ini" beside the program: what each kind of
// file gives, what it reports and the names by language.
#include "console/OrgTuneList.h"

#include "console/ExImageFiles.h"
#include "support/ScriptedPrompt.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <wx/defs.h>

#include <string>
#include <vector>

namespace {

// Fixture for the tune list tests. Each test writes its own Tunes.ini into a temporary directory
// and points the program path at a file named pelmora there, so the list reads that file.
class TuneListFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetExProgramPath(wxString::FromUTF8(dir.File("pelmora")));
        // TestPrompt returns one shared prompt, so questions and answers left by an earlier test
        // are cleared before each test.
        prompt.asked.clear();
        prompt.script.clear();
    }
    void TearDown() override
    {
        // Resetting the path and the language keeps later tests from reading this directory or
        // keeping a language chosen here.
        SetExProgramPath(wxString());
        SetTuneLanguageName(wxString());
    }
    void Write(const std::string& text) { dir.Write("Tunes.ini", text); }
    // The reports shown, as "caption: first line".
    std::vector<std::string> Reports() const
    {
        // Only the first line of each message is kept, for example "Error loading file: Out of
        // range: Tunes/NTunes", so the checks do not depend on the text that follows it.
        std::vector<std::string> shown;
        for (const AskedQuestion& q : prompt.asked)
            shown.push_back((q.caption + ": " + q.message.BeforeFirst('\n')).ToStdString());
        return shown;
    }
    // Builds a vector from the pointer range cents to cents + 12, so cents must hold at least 12
    // ints. Cent N in the file lands at index N.
    static std::vector<int> Cents(const OrgTune& tune) { return {tune.cents, tune.cents + 12}; }

    TempDir dir;
    ScriptedPrompt& prompt = TestPrompt();
};

// Three tunings; Tune2 as `tune2` says.
std::string ThreeTunes(const std::string& tune2)
{
    // Tune1 sets index 1 to -10 and Tune3 sets index 11 to 5. The tests read these back to see
    // that Tune1 and Tune3 survive whatever Tune2 does.
    return "[Tunes]\nNTunes=3\n[Tune1]\nName=Werckmeister III\nCent1=-10\n" + tune2 +
           "[Tune3]\nName=Kirnberger\nCent11=5\n";
}

TEST_F(TuneListFile, FilesWithoutTuningsGiveAnEmptyListWithoutAReport)
{
    // nullptr stands for no file at all. It must come first, because every later Write leaves a
    // file behind for the next iteration.
    const char* const files[] = {nullptr,
                                 "[Tunes]\nNTunes=0\n",
                                 "[Tunes]\nNTunes=\n",
                                 "[Tunes]\nNTunes=NONE\n",
                                 "[Other]\nX=1\n",
                                 ""};
    for (const char* file : files) {
        SCOPED_TRACE(file ? file : "(no file)");
        if (file)
            Write(file);
        prompt.asked.clear();
        OrgTuneList list;
        EXPECT_EQ(list.Count(), 0);
        EXPECT_TRUE(prompt.asked.empty());
        // With no tunings, index 0 is out of range and gives the fallback "Equal" with all twelve
        // cents at 0.
        EXPECT_EQ(list.GetName(0).name, "Equal");
        EXPECT_EQ(Cents(list.GetName(0)), std::vector<int>(12, 0));
    }
}

TEST_F(TuneListFile, BadValuesAreReportedAndTakeTheirDefaults)
{
    // One case: the file text, the scripted answers to the prompts in order, the first lines of
    // the reports expected, and the number of tunings that result.
    struct Case {
        std::string file;
        std::vector<int> answers;
        std::vector<std::string> reports;
        int count;
    };
    // A single tuning with Cent3=7 and Cent4 left open, so each case appends its own Cent4 value.
    const std::string bad4 = "[Tunes]\nNTunes=1\n[Tune1]\nName=T\nCent3=7\nCent4=";
    // A wxNO or wxYES answer keeps loading with the default. wxCANCEL adds a second report, "Error
    // loading tunes", and stops loading. Cent4 values of -101, NONE, empty or absent load without
    // a report, while 150 and abc are reported. The reported value is upper-cased, as in 'ABC'.
    const Case cases[] = {
        {"[Tunes]\nNTunes=100\n", {wxNO}, {"Error loading file: Out of range: Tunes/NTunes"}, 0},
        {"[Tunes]\nNTunes=abc\n",
         {wxNO},
         {"Error loading file: Invalid value: Tunes/NTunes='ABC'"},
         0},
        {"[Tunes]\nNTunes=100\n",
         {wxCANCEL},
         {"Error loading file: Out of range: Tunes/NTunes",
          "Error loading tunes: Out of range: Tunes/NTunes"},
         0},
        {ThreeTunes(""), {wxNO}, {"Error loading file: Missing group: Tune2"}, 3},
        {ThreeTunes(""), {wxYES}, {"Error loading file: Missing group: Tune2"}, 3},
        {ThreeTunes("[Tune2]\nName.de=Zwei\n"),
         {wxNO},
         {"Error loading file: Missing value: Tune2/Name"},
         3},
        // Cancel drops the failing tuning whole and everything after it.
        {ThreeTunes(""),
         {wxCANCEL},
         {"Error loading file: Missing group: Tune2", "Error loading tunes: Missing group: Tune2"},
         1},
        {bad4 + "-101\n", {}, {}, 1},
        {bad4 + "NONE\n", {}, {}, 1},
        {bad4 + "\n", {}, {}, 1},
        {"[Tunes]\nNTunes=1\n[Tune1]\nName=T\nCent3=7\n", {}, {}, 1},
        {bad4 + "150\n", {wxNO}, {"Error loading file: Out of range: Tune1/Cent4"}, 1},
        {bad4 + "abc\n", {wxNO}, {"Error loading file: Invalid value: Tune1/Cent4='ABC'"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Write(c.file);
        prompt.asked.clear();
        // The script is consumed one answer per prompt. It is empty for the cases that expect no
        // report.
        prompt.script.assign(c.answers.begin(), c.answers.end());
        OrgTuneList list;
        EXPECT_EQ(Reports(), c.reports);
        ASSERT_EQ(list.Count(), c.count);
        // rfind(bad4, 0) == 0 is a prefix test. The case with Cent3=7 and no Cent4 line is not
        // built on bad4, so it skips this check.
        if (c.count == 1 && c.file.rfind(bad4, 0) == 0) {
            std::vector<int> cents(12, 0);
            cents[3] = 7;
            EXPECT_EQ(Cents(list.GetName(0)), cents) << "Cent4 falls back to 0";
        }
        // A missing or nameless Tune2 still takes the middle slot, and its neighbours keep their
        // values.
        if (c.count == 3) {
            EXPECT_EQ(list.GetName(0).name, "Werckmeister III");
            EXPECT_EQ(list.GetName(0).cents[1], -10);
            EXPECT_EQ(list.GetName(1).name, "Tune2") << "a missing tuning is named after its group";
            EXPECT_EQ(Cents(list.GetName(1)), std::vector<int>(12, 0));
            EXPECT_EQ(list.GetName(2).cents[11], 5);
        }
        // NTunes=100 with wxCANCEL also has this answer, but its count is 0, so only the cancelled
        // Tune2 case reaches this check.
        if (c.count == 1 && c.answers == std::vector<int>{wxCANCEL})
            EXPECT_EQ(list.GetName(0).name, "Werckmeister III");
    }
}

TEST_F(TuneListFile, NamesEmptyOrTooLong)
{
    // Tune1 has an empty name and Tune2 a name of 4100 characters. Only Tune2 is reported, and its
    // name is cut to 4096 characters.
    Write("[Tunes]\nNTunes=2\n[Tune1]\nName=\n[Tune2]\nName=" + std::string(4100, 'n') + "\n");
    prompt.script = {wxNO};
    OrgTuneList list;
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.GetName(0).name, "Tune1") << "an empty name takes the group's, unreported";
    EXPECT_EQ(list.GetName(1).name, wxString(4096, 'n'));
    EXPECT_EQ(Reports(),
              std::vector<std::string>{"Error loading file: Too long string: Tune2/Name"});
}

TEST_F(TuneListFile, NameFollowsTheInterfaceLanguage)
{
    Write("[Tunes]\nNTunes=2\n[Tune1]\nName=Mean\nName.hu=Kozephang\nName.de=Mitteltoenig\n"
          "[Tune2]\nName=Pure\nName.hu=\n");
    OrgTuneList list;
    struct Case {
        const char* language;
        const char* first;
        const char* second;
    };
    // Tags match on the part before the underscore and without regard to case ("DE" matches de).
    // "h" and "en_GB" match no tag. An empty Name.hu falls back to Name.
    const Case cases[] = {{"hu_HU", "Kozephang", "Pure"},
                          {"DE", "Mitteltoenig", "Pure"},
                          {"de_AT", "Mitteltoenig", "Pure"},
                          {"", "Mean", "Pure"},
                          {"h", "Mean", "Pure"},
                          {"en_GB", "Mean", "Pure"}};
    // One list serves every language, so GetName reads the language on each call, not once at
    // load.
    for (const Case& c : cases) {
        SetTuneLanguageName(c.language);
        EXPECT_EQ(list.GetName(0).name, c.first) << c.language;
        EXPECT_EQ(list.GetName(1).name, c.second) << c.language;
    }
    // Index -1 and the index just past the end both give "Equal".
    EXPECT_EQ(list.GetName(-1).name, "Equal");
    EXPECT_EQ(list.GetName(2).name, "Equal");
}

TEST_F(TuneListFile, TheListInForceLivesWithItsObject)
{
    // theTuneList is a global that points at the living list. It is null before the list is built
    // and again after it is destroyed.
    EXPECT_EQ(theTuneList, nullptr);
    {
        OrgTuneList list;
        EXPECT_EQ(theTuneList, &list);
    }
    EXPECT_EQ(theTuneList, nullptr);
}

} // namespace
