/*
 * Exercises OrgIniFile, an in-memory store of named sections holding key/value pairs, through its
 * load, look-up, edit, save and merge paths, and the OrgTextReader that reads its files line by
 * line. Each test writes its files into a fresh TempDir and reads them back. Dump renders the
 * whole object with every name and value in angle brackets, so spacing and order can be compared
 * exactly. The load table pins down the line grammar, the encoding fallback and the line-length
 * bound. Later tests cover case-insensitive look-up, save order and line endings, and saves that
 * keep the old file on failure and leave no stray file. The last group covers MergeFile, which
 * applies a second file only when its church name matches.
 */
#include "foundation/OrgIniFile.h"
#include "support/EndsSoon.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <string>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Every section with its keys and values, brackets around each text so that
// blanks at either end show.
std::string Dump(const OrgIniFile& ini)
{
    wxString out;
    // Walking by index, not by name, shows duplicate keys and the stored spelling of every name.
    for (int32_t s = 0; s < ini.GetSectionCount(); ++s) {
        out << "[" << ini.GetSectionName(s) << "]";
        for (int32_t k = 0; k < ini.GetKeyCountAt(s); ++k)
            out << "\n<" << ini.GetKeyNameAt(s, k) << ">=<" << ini.GetKeyValueAt(s, k) << ">";
        out << "\n";
    }
    // UTF-8 output lets the expected dumps be written as byte strings, non-ASCII cases included.
    return std::string(out.utf8_str());
}

std::string Utf8(const wxString& text)
{
    return std::string(text.utf8_str());
}

// One load scenario: the raw bytes written to disk and the dump expected after loading them. The
// name labels failures through SCOPED_TRACE.
struct LoadCase {
    const char* name;
    std::string bytes;
    std::string dump;
};

// 9996 bytes, so "a=" plus this value is exactly 2 + 9996 = 9998 bytes on one physical line. The
// "b=" that follows on that line must then start a new key of its own.
const std::string longValue(9996, 'x');

// The rows fix the parser's rules. The first spelling of a section wins, and later spellings merge
// into it. Blanks around '=' stay with the key and the value, and only the first '=' splits. A ';'
// comments out a line only at its start. Keys before any section, lines without '=' and an empty
// section name are skipped. Tabs and bytes below 0x20 are dropped before the length is counted,
// while 0x7f stays. A byte-order mark is skipped only at the file's start. A line that is not
// valid UTF-8 is read as Windows-1252, while valid lines in the same file stay as they are.
const LoadCase loadCases[] = {
    {"SectionNamesFoldAndKeepFirstSpelling", "[organ]\r\nA=1\r\n[ORGAN]\r\nB=2\r\n",
     "[organ]\n<A>=<1>\n<B>=<2>\n"},
    {"BlanksAroundEqualsBelongToKeyAndValue", "[S]\nkey = value\n", "[S]\n<key >=< value>\n"},
    {"OpenBracketWithoutCloseIsKeyLine", "[S]\n[abc=1\n", "[S]\n<[abc>=<1>\n"},
    {"SplitAtFirstEquals", "[S]\nName=a=b\nName=\n=x\n", "[S]\n<Name>=<a=b>\n<Name>=<>\n<>=<x>\n"},
    {"LaterSemicolonIsPartOfValue", "[S]\nName=x ; note\n", "[S]\n<Name>=<x ; note>\n"},
    {"SkipsCommentsBlankLinesStrayKeysAndEmptySectionName",
     "k=v\n[A]\n; c=1\n\n   \nnoequals\n[]\nx=1\n", "[A]\n<x>=<1>\n"},
    {"BlanksInsideBracketsStay", "  [ A ]  \n", "[ A ]\n"},
    {"DropsTabAndControlBytes", std::string("[S]\nk=a\tb\x01" "c\x1f" "d\x7f\n"),
     "[S]\n<k>=<abcd\x7f>\n"},
    {"SkipsByteOrderMark", "\xEF\xBB\xBF[S]\nk=v\n", "[S]\n<k>=<v>\n"},
    {"MarkOnlyAtStart", "[S]\nk=\xEF\xBB\xBFv\n", "[S]\n<k>=<\xEF\xBB\xBFv>\n"},
    {"LoneCarriageReturnsEndLines", "[S]\rk=v\rj=w\r", "[S]\n<k>=<v>\n<j>=<w>\n"},
    {"LastLineWithoutBreak", "[S]\r\nk=v", "[S]\n<k>=<v>\n"},
    {"DuplicateKeysStayInFileOrder", "[S]\nk=1\nK=2\n", "[S]\n<k>=<1>\n<K>=<2>\n"},
    {"ReopensExistingSectionWithOtherCase", "[A]\na=1\n[B]\nb=1\n[a]\nc=1\n",
     "[A]\n<a>=<1>\n<c>=<1>\n[B]\n<b>=<1>\n"},
    {"Windows1252Fallback", "[S]\nName=Fl\xFBte\nEuro=\x80 5\nUtf=\xC3\xA9\n",
     "[S]\n<Name>=<Fl\xC3\xBBte>\n<Euro>=<\xE2\x82\xAC 5>\n<Utf>=<\xC3\xA9>\n"},
    {"OverlongUtf8FallsBack", "[S]\nk=\xC0\xAF\n", "[S]\n<k>=<\xC3\x80\xC2\xAF>\n"},
    {"EncodedSurrogateFallsBack", "[S]\nk=\xED\xA0\x80\n",
     "[S]\n<k>=<\xC3\xAD\xC2\xA0\xE2\x82\xAC>\n"},
    {"LongLineSplitsAfter9998Bytes", "[S]\na=" + longValue + "b=\n",
     "[S]\n<a>=<" + longValue + ">\n<b>=<>\n"},
    {"DroppedBytesDoNotCountTowardsLineLength", "[S]\na=\t\t" + longValue + "b=\n",
     "[S]\n<a>=<" + longValue + ">\n<b>=<>\n"},
};

} // namespace

TEST(OrgIniFile, LoadGivesSectionsKeysAndValues)
{
    TempDir dir;
    for (const LoadCase& c : loadCases) {
        SCOPED_TRACE(c.name);
        // A fresh object per case keeps sections from earlier cases out of the dump.
        OrgIniFile ini;
        ASSERT_TRUE(ini.Load(dir.Write("a.ini", c.bytes)));
        EXPECT_EQ(Dump(ini), c.dump);
    }
}

// When the file cannot be opened, Load must return false without clearing what the object held
// before.
TEST(OrgIniFile, LoadOfMissingFileFailsAndKeepsContents)
{
    TempDir dir;
    OrgIniFile ini;
    ini.SetValue("S", "k", "v");
    EXPECT_FALSE(ini.Load(dir.File("missing.ini")));
    EXPECT_EQ(ini.GetValue("S", "k"), "v");
}

// A folder must be refused, not read as an empty file.
TEST(OrgIniFile, LoadOfFolderFails)
{
    TempDir dir;
    OrgIniFile ini;
    EXPECT_FALSE(ini.Load(dir.Path()));
}

// Each case makes a path whose reading would block or never end. A FIFO with no writer blocks on
// open for reading, /dev/zero never reaches end of file, and a file one byte over
// OrgTextReader::MaxFileBytes exceeds the reader's bound. EndsSoon runs Load so that a hang shows
// up as a failed check. Load must return false and keep the value set before it.
TEST(OrgIniFile, LoadRefusesWhatIsNoFileAtOnceAndKeepsContents)
{
    struct Case {
        const char* name;
        std::function<void(const std::string& name, const std::string& fifo)> make;
    };
    const Case cases[] = {
        {"a FIFO without a writer",
         [](const std::string& name, const std::string&) {
             ASSERT_EQ(::mkfifo(name.c_str(), 0600), 0);
         }},
        {"a link to a FIFO",
         [](const std::string& name, const std::string& fifo) {
             ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
             ASSERT_EQ(::symlink(fifo.c_str(), name.c_str()), 0);
         }},
        {"a link to a device that never ends",
         [](const std::string& name, const std::string&) {
             ASSERT_EQ(::symlink("/dev/zero", name.c_str()), 0);
         }},
        {"a file beyond the bound",
         [](const std::string& name, const std::string&) {
             // Sparse: it takes no room on the disk.
             std::FILE* file = std::fopen(name.c_str(), "wb");
             ASSERT_NE(file, nullptr);
             std::fclose(file);
             // One byte over the limit is the smallest size that Load must refuse.
             std::filesystem::resize_file(name, OrgTextReader::MaxFileBytes + 1);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string name = dir.File("a.ini");
        const std::string fifo = dir.File("fifo");
        c.make(name, fifo);
        OrgIniFile ini;
        ini.SetValue("S", "k", "v");
        // Starting at true means a Load that never returns cannot pass the check for false below.
        bool loaded = true;
        EXPECT_TRUE(EndsSoon([&] { loaded = ini.Load(wxString::FromUTF8(name)); }, {name, fifo}));
        EXPECT_FALSE(loaded);
        EXPECT_EQ(ini.GetValue("S", "k"), "v");
    }
}

// Names compare without case, but blanks count. The key is stored as "key " with its trailing
// blank, so "key" misses and gives "dflt", while "KEY " finds " value".
TEST(OrgIniFile, LookUpFoldsCaseButNotBlanks)
{
    TempDir dir;
    OrgIniFile ini;
    ASSERT_TRUE(ini.Load(dir.Write("a.ini", "[organ]\nkey = value\nName=first\nNAME=second\n")));
    EXPECT_TRUE(ini.HasSection("Organ"));
    EXPECT_TRUE(ini.HasSection("ORGAN"));
    EXPECT_FALSE(ini.HasSection("Organ "));
    EXPECT_EQ(ini.GetValue("organ", "key", "dflt"), "dflt");
    EXPECT_EQ(ini.GetValue("organ", "KEY ", "dflt"), " value");
    EXPECT_EQ(ini.GetValue("ORGAN", "name"), "first");
    // DeleteKey removes only the first match, so the second duplicate becomes the one found. That
    // leaves 3 - 1 = 2 keys.
    ini.DeleteKey("Organ", "Name");
    EXPECT_EQ(ini.GetValue("ORGAN", "name"), "second");
    EXPECT_EQ(ini.GetKeyCount("organ"), 2);
    EXPECT_EQ(ini.GetValue("missing", "name", "d"), "d");
}

// Case folding covers non-ASCII letters as well, so other-case UTF-8 spellings of the section and
// the key still match.
TEST(OrgIniFile, NonAsciiNamesFold)
{
    TempDir dir;
    OrgIniFile ini;
    ASSERT_TRUE(ini.Load(dir.Write("a.ini", "[Fl\xC3\xBBte]\n\xC3\xA9t\xC3\xA9=1\n")));
    EXPECT_TRUE(ini.HasSection(wxString::FromUTF8("FL\xC3\x9BTE")));
    EXPECT_EQ(ini.GetValue(wxString::FromUTF8("fl\xC3\xBBte"), wxString::FromUTF8("\xC3\x89T\xC3\x89")),
              "1");
}

// Sections and keys are counted from zero. Each out-of-range index or unknown name tried below
// gives an empty string, 0 or -1 instead of failing.
TEST(OrgIniFile, IndexedAccessAndOutOfRange)
{
    TempDir dir;
    OrgIniFile ini;
    ASSERT_TRUE(ini.Load(dir.Write("a.ini", "[A]\nx=1\ny=2\n[B]\nz=3\n")));
    EXPECT_EQ(ini.GetSectionCount(), 2);
    EXPECT_EQ(ini.FindSection("b"), 1);
    EXPECT_EQ(ini.FindSection("C"), -1);
    EXPECT_EQ(ini.FindKey(0, "Y"), 1);
    EXPECT_EQ(ini.FindKey(0, "z"), -1);
    EXPECT_TRUE(ini.HasKeyAt(1, "Z"));
    EXPECT_FALSE(ini.HasKeyAt(2, "Z"));
    EXPECT_EQ(ini.GetKeyName("a", 1), "y");
    EXPECT_EQ(ini.GetKeyValue("a", 1), "2");
    // GetKeyLine joins the stored name and value with '=', as they appear in a file.
    EXPECT_EQ(ini.GetKeyLine("a", 0), "x=1");
    EXPECT_EQ(ini.GetKeyLineAt(1, 0), "z=3");

    EXPECT_EQ(ini.GetSectionName(-1), "");
    EXPECT_EQ(ini.GetSectionName(2), "");
    EXPECT_EQ(ini.GetKeyCountAt(5), 0);
    EXPECT_EQ(ini.GetKeyCount("none"), 0);
    EXPECT_EQ(ini.GetKeyName("a", 2), "");
    EXPECT_EQ(ini.GetKeyValue("a", -1), "");
    EXPECT_EQ(ini.GetKeyLine("none", 0), "");
    EXPECT_EQ(ini.GetKeyNameAt(-1, 0), "");
    EXPECT_EQ(ini.GetKeyValueAt(2, 0), "");
}

// Deleting a section shifts every later index down by one. A cached look-up must therefore not
// keep its old position: after "A" at 0 goes, "C" moves from 2 to 1.
TEST(OrgIniFile, SectionCacheFollowsDeletedSections)
{
    OrgIniFile ini;
    ini.SetValue("A", "k", "a");
    ini.SetValue("B", "k", "b");
    ini.SetValue("C", "k", "c");
    EXPECT_EQ(ini.GetValue("C", "k"), "c"); // fills the cache with C at 2
    ini.DeleteSection("A");
    // The look-up inside DeleteSection cached "A"; it must not survive.
    EXPECT_FALSE(ini.HasSection("A"));
    EXPECT_EQ(ini.GetValue("A", "k", "gone"), "gone");
    EXPECT_EQ(ini.FindSection("C"), 1);
    EXPECT_EQ(ini.GetValue("C", "k"), "c");
    EXPECT_EQ(ini.GetValue("B", "k"), "b");
    // Deleting a section that does not exist changes nothing, so two sections remain.
    ini.DeleteSection("missing");
    EXPECT_EQ(ini.GetSectionCount(), 2);
    // Clear empties the object, and no cached index may still report the cleared section.
    ini.Clear();
    EXPECT_EQ(ini.GetSectionCount(), 0);
    EXPECT_FALSE(ini.HasSection("C"));
}

// A hostile definition of 80,000 distinct sections (about 1 MB) loads with
// every section in file order and every look-up, found or absent, by index.
TEST(OrgIniFile, ManySectionsKeepOrderAndIndexAfterDelete)
{
    // Sections S0 to S79999 each hold k equal to their own number, so any section found can be
    // checked through its value.
    const int count = 80000;
    std::string text;
    for (int i = 0; i < count; ++i)
        text += "[S" + std::to_string(i) + "]\nk=" + std::to_string(i) + "\n";
    text += "[s40000]\nextra=1\n[S0]\nextra=2\n"; // reopened in another case
    TempDir dir;
    OrgIniFile ini;
    ASSERT_TRUE(ini.Load(wxString::FromUTF8(dir.Write("many.ini", text))));
    ASSERT_EQ(ini.GetSectionCount(), count);
    // Checks at both ends and on either side of the middle. Each one is looked up with a lowercase
    // name, so every match relies on case folding.
    for (int i : {0, 1, 39999, 40000, count - 1}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ini.GetSectionName(i), wxString::Format("S%d", i));
        EXPECT_EQ(ini.FindSection(wxString::Format("s%d", i)), i);
        EXPECT_EQ(ini.GetValue(wxString::Format("S%d", i), "k"), wxString::Format("%d", i));
    }
    EXPECT_EQ(ini.GetValue("S40000", "extra"), "1");
    EXPECT_EQ(ini.GetValue("S0", "extra"), "2");
    // S80000 and S-1 lie just outside the sections that exist and must be reported absent as -1.
    EXPECT_EQ(ini.FindSection("S80000"), -1);
    EXPECT_EQ(ini.FindSection("S-1"), -1);

    // After S1 goes, S2 moves to 1 and S79999 to 79998, so look-ups must follow the new positions.
    ini.DeleteSection("S1");
    EXPECT_EQ(ini.GetSectionCount(), count - 1);
    EXPECT_EQ(ini.FindSection("S0"), 0);
    EXPECT_EQ(ini.FindSection("S1"), -1);
    EXPECT_EQ(ini.FindSection("S2"), 1);
    EXPECT_EQ(ini.FindSection("S79999"), count - 2);
    ini.SetValue("S1", "k", "again"); // a new section goes to the end
    EXPECT_EQ(ini.FindSection("S1"), count - 1);
    EXPECT_EQ(ini.GetSectionName(count - 1), "S1");
    EXPECT_EQ(ini.GetValue("S79999", "k"), "79999");
}

// SetValue matches without case, changes only the first matching key and keeps that key's written
// spelling. A save ends each line with CRLF and each section with an empty line.
TEST(OrgIniFile, SetValueReplacesFirstOccurrenceAndKeepsWrittenKey)
{
    TempDir dir;
    OrgIniFile ini;
    ASSERT_TRUE(ini.Load(dir.Write("a.ini", "[Main]\nCHURCHNAME=Old\nchurchname=Other\n")));
    ini.SetValue("main", "ChurchName", "New");
    const std::string path = dir.File("b.ini");
    ASSERT_TRUE(ini.Save(path));
    EXPECT_EQ(TempDir::Read(path), "[Main]\r\nCHURCHNAME=New\r\nchurchname=Other\r\n\r\n");
}

// A section built through SetValue keeps its keys in case-insensitive order: b, A, c are saved as
// A, b, c. A loaded section keeps file order and appends new keys at its end. The comment and
// blank line before [S] are not written back.
TEST(OrgIniFile, SaveOrdersKeysOfBuiltSectionsButKeepsLoadedOrder)
{
    TempDir dir;
    OrgIniFile built;
    built.SetValue("S", "b", "1");
    built.SetValue("S", "A", "2");
    built.SetValue("S", "c", "3");
    built.SetValue("R", "z", "4");
    ASSERT_TRUE(built.Save(dir.File("built.ini")));
    EXPECT_EQ(TempDir::Read(dir.File("built.ini")),
              "[S]\r\nA=2\r\nb=1\r\nc=3\r\n\r\n[R]\r\nz=4\r\n\r\n");

    OrgIniFile loaded;
    ASSERT_TRUE(loaded.Load(dir.Write("loaded.ini", "; comment\n\n[S]\nb=1\nA=2\n")));
    loaded.SetValue("S", "c", "3");
    ASSERT_TRUE(loaded.Save(dir.File("out.ini")));
    EXPECT_EQ(TempDir::Read(dir.File("out.ini")), "[S]\r\nb=1\r\nA=2\r\nc=3\r\n\r\n");
}

// Keys of a built section are kept in case-insensitive order so they can be found by bisection.
// The names include prefixes of one another, mixed case, a digit and an underscore, to probe the
// comparison at its edges.
TEST(OrgIniFile, BuiltSectionsFindEveryKeyByBisection)
{
    OrgIniFile ini;
    // Inserted out of order, with prefixes and mixed case.
    const char* names[] = {"m", "b", "Ba", "a", "Z", "bA2", "aa", "_x", "m1", "0"};
    int n = 0;
    for (const char* name : names)
        ini.SetValue("S", name, wxString::Format("%d", n++));
    n = 0;
    for (const char* name : names)
        EXPECT_EQ(ini.GetValue("s", wxString(name).Upper()), wxString::Format("%d", n++)) << name;
    EXPECT_EQ(ini.GetKeyCount("S"), 10);
    // Neighbours must be strictly increasing in upper case, so the stored order is the bisection
    // order.
    for (int32_t k = 1; k < ini.GetKeyCount("S"); ++k)
        EXPECT_LT(ini.GetKeyName("S", k - 1).Upper(), ini.GetKeyName("S", k).Upper());
    // Deleting "Ba" by another spelling must not take "bA2", which starts with the same letters.
    ini.DeleteKey("S", "BA");
    EXPECT_FALSE(ini.HasKey("S", "ba"));
    EXPECT_TRUE(ini.HasKey("S", "bA2"));
}

// An empty object still creates the file, with no bytes in it. A section whose last key was
// deleted is still written as its header plus the line that closes it.
TEST(OrgIniFile, SaveOfEmptyObjectAndEmptySection)
{
    TempDir dir;
    OrgIniFile ini;
    ASSERT_TRUE(ini.Save(dir.File("empty.ini")));
    EXPECT_TRUE(std::filesystem::exists(dir.File("empty.ini")));
    EXPECT_EQ(TempDir::Read(dir.File("empty.ini")), "");

    ini.SetValue("X", "k", "v");
    ini.DeleteKey("X", "k");
    ASSERT_TRUE(ini.Save(dir.File("x.ini")));
    EXPECT_EQ(TempDir::Read(dir.File("x.ini")), "[X]\r\n\r\n");
}

// A mix of the parsing rules is loaded, saved and loaded again. Both loads must give the same
// dump, and a second save must give the same bytes. The Windows-1252 value reads as UTF-8 from the
// first load on.
TEST(OrgIniFile, SaveThenLoadReproducesEveryKeyAndValue)
{
    TempDir dir;
    const std::string text =
        "\xEF\xBB\xBF; header\r\n[Organ]\r\nChurchName=St. Mary ; the old one\r\n"
        "key = value\r\nName=a=b\r\nEmpty=\r\n=novalue\r\nDup=1\r\nDUP=2\r\n"
        "[Stop001]\nName=Fl\xFBte 8'\nUtf=\xE2\x82\xAC\xF0\x9F\x8E\xB9\n[abc=1\n"
        "[ Spaced ]\r\nx=y\r\n[organ]\nLate=1\n";
    OrgIniFile first;
    ASSERT_TRUE(first.Load(dir.Write("x.ini", text)));
    ASSERT_TRUE(first.Save(dir.File("y.ini")));
    OrgIniFile second;
    ASSERT_TRUE(second.Load(dir.File("y.ini")));
    EXPECT_EQ(Dump(second), Dump(first));
    // Saving again gives the same bytes.
    ASSERT_TRUE(second.Save(dir.File("z.ini")));
    EXPECT_EQ(TempDir::Read(dir.File("z.ini")), TempDir::Read(dir.File("y.ini")));
    EXPECT_EQ(first.GetValue("Stop001", "Name"), wxString::FromUTF8("Fl\xC3\xBBte 8'"));
}

TEST(OrgIniFile, SaveDropsControlCharactersSoValuesReadBackAsWritten)
{
    TempDir dir;
    OrgIniFile ini;
    // A value holding line breaks must not start new lines in the file. The breaks and tabs are
    // dropped, so "Ta\tb" reads back as "Tab", and the text stays in one value.
    ini.SetValue("Main", "Name", "Line one\r\n[Evil]\r\nx=y");
    ini.SetValue("Main", "Ta\tb", "a\tb");
    ini.SetValue("Sec\ntion", "k", "v");
    ASSERT_TRUE(ini.Save(dir.File("a.ini")));
    OrgIniFile back;
    ASSERT_TRUE(back.Load(dir.File("a.ini")));
    EXPECT_EQ(Dump(back), "[Main]\n<Name>=<Line one[Evil]x=y>\n<Tab>=<ab>\n[Section]\n<k>=<v>\n");
}

// A lone surrogate has no UTF-8 form, so Save writes the three bytes of the replacement character
// in its place.
TEST(OrgIniFile, SaveWritesLoneSurrogateAsReplacementCharacter)
{
    TempDir dir;
    OrgIniFile ini;
    wxString value = "a";
    value += wxUniChar(0xD800);
    value += "b";
    ini.SetValue("S", "k", value);
    ASSERT_TRUE(ini.Save(dir.File("a.ini")));
    EXPECT_EQ(TempDir::Read(dir.File("a.ini")), "[S]\r\nk=a\xEF\xBF\xBD" "b\r\n\r\n");
}

TEST(OrgIniFile, SaveReplacesTargetAndLeavesNoTemporaryFile)
{
    TempDir dir;
    // The old contents are longer than the new text, so any leftover tail would show in the
    // comparison below.
    const std::string path = dir.Write("a.ini", "old contents that are longer than the new");
    std::filesystem::permissions(path, std::filesystem::perms(0640));
    OrgIniFile ini;
    ini.SetValue("S", "k", "v");
    ASSERT_TRUE(ini.Save(path));
    EXPECT_EQ(TempDir::Read(path), "[S]\r\nk=v\r\n\r\n");
    // A single entry shows that no temporary file is left, and the mode check shows that 0640
    // carries over to the new file.
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
        (void)entry;
        ++files;
    }
    EXPECT_EQ(files, 1);
    EXPECT_EQ(std::filesystem::status(path).permissions(), std::filesystem::perms(0640));
}

TEST(OrgIniFile, ASaveThroughALinkWritesTheFileItLeadsToAndTheLinkStays)
{
    // An organ's .user file that was a link gave way to a plain file at its
    // first save, and the file it led to never got the change.
    struct Case {
        const char* kind;
        const char* link;   // what the link holds; "second" is a second link
        const char* target; // the file that gets the save, in the test's folder
        bool exists;
    };
    // In the second case the link holds "../second" relative to the user folder, and "second" is
    // itself a link. Save must follow a chain of links, resolving each relative one from its own
    // folder. The dangling case must create the file that the link names.
    const Case cases[] = {
        {"to a file in another folder", "elsewhere/real.ini", "elsewhere/real.ini", true},
        {"relative, through a second link", "../second", "elsewhere/real.ini", true},
        {"dangling", "elsewhere/new.ini", "elsewhere/new.ini", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        TempDir dir;
        std::filesystem::create_directories(dir.File("user"));
        std::filesystem::create_directories(dir.File("elsewhere"));
        if (c.exists) {
            dir.Write(c.target, "old");
            std::filesystem::permissions(dir.File(c.target), std::filesystem::perms(0640));
        }
        const std::string link = dir.File("user/Demo.user");
        const std::string holds =
            c.link[0] == '.' ? std::string(c.link) : dir.File(c.link); // absolute, as a user makes one
        std::filesystem::create_symlink(holds, link);
        // "second" lies in the test folder, next to "user", so "../second" seen from
        // user/Demo.user reaches it. Its relative target is then resolved from the test folder.
        if (c.link[0] == '.')
            std::filesystem::create_symlink("elsewhere/real.ini", dir.File("second"));
        OrgIniFile ini;
        ini.SetValue("S", "k", "v");
        ASSERT_TRUE(ini.Save(wxString::FromUTF8(link)));
        EXPECT_TRUE(std::filesystem::is_symlink(link)) << "the link stays";
        EXPECT_EQ(TempDir::Read(dir.File(c.target)), "[S]\r\nk=v\r\n\r\n");
        if (c.exists)
            EXPECT_EQ(std::filesystem::status(dir.File(c.target)).permissions(),
                      std::filesystem::perms(0640))
                << "the file keeps its permissions";
        // Nothing left beside the link or the file.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.File("user")), {}), 1);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.File("elsewhere")), {}), 1);
    }
    // A link to a device is no file to save over: refused, left as it was.
    TempDir dir;
    std::filesystem::create_symlink("/dev/zero", dir.File("device.ini"));
    OrgIniFile ini;
    ini.SetValue("S", "k", "v");
    EXPECT_FALSE(ini.Save(wxString::FromUTF8(dir.File("device.ini"))));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.File("device.ini")));
}

TEST(OrgIniFile, FailedSaveKeepsOldFile)
{
    TempDir dir;
    OrgIniFile ini;
    ini.SetValue("S", "k", "v");
    // A path under a missing folder, and a path naming a folder, both fail, and the folder is left
    // in place.
    EXPECT_FALSE(ini.Save(dir.File("no/such/folder/a.ini")));
    EXPECT_FALSE(ini.Save(dir.Path()));
    EXPECT_TRUE(std::filesystem::is_directory(dir.Path()));

    // A write that fails half-way (here: the file-size limit) must not cost
    // the file that was there.
    const std::string path = dir.Write("a.ini", "[Old]\r\nk=v\r\n\r\n");
    // A 100,000-byte value makes the new file far larger than the 4096-byte limit set below, so
    // the write stops part way.
    ini.SetValue("S", "big", std::string(100000, 'x'));
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // With SIGXFSZ ignored, a write past the limit fails with an error instead of ending the
    // process.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool saved_ok = ini.Save(path);
    // Limit and handler are restored before the expectations, so later tests run with the usual
    // limits.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(saved_ok);
    // The old contents survive and the folder holds only that file, so nothing partial is left
    // beside it.
    EXPECT_EQ(TempDir::Read(path), "[Old]\r\nk=v\r\n\r\n");
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
        (void)entry;
        ++files;
    }
    EXPECT_EQ(files, 1);
}

// --- MergeFile -------------------------------------------------------------

namespace {

// Fixture with a folder and one OrgIniFile. LoadBase fills the object from a file written into
// that folder and records a fatal failure if it does not load.
struct OrgIniFileMerge : ::testing::Test {
    TempDir dir;
    OrgIniFile ini;

    void LoadBase(const std::string& text) { ASSERT_TRUE(ini.Load(dir.Write("base.ini", text))); }
};

} // namespace

// "_" sections of the merged file override the base section of the same name, and a later
// duplicate key in them is ignored, so Gain ends as 3, not 4. A plain section the base already has
// is not applied, so Gain=5 is dropped. New keys are appended to the existing section (CurrLay),
// and a new section takes its keys in sorted order.
TEST_F(OrgIniFileMerge, FoldsOverrideSectionsAndFirstDuplicateWins)
{
    LoadBase("[Main]\nChurchName=St. Mary\nNLay=1\n[Stop001]\nGain=0\nName=Flute\n");
    // Trailing blanks of either church name do not count.
    ini.SetValue("Main", "ChurchName", "St. Mary  ");
    const std::string other = dir.Write(
        "user.ini", "[_Main]\nChurchName=St. Mary   \nCurrLay=2\n[_Stop001]\nGain=3\ngain=4\n"
                    "[Stop001]\nGain=5\n[New]\nb=2\na=1\n");
    ASSERT_TRUE(ini.MergeFile(other));
    EXPECT_EQ(Dump(ini), "[Main]\n<ChurchName>=<St. Mary>\n<NLay>=<1>\n<CurrLay>=<2>\n"
                         "[Stop001]\n<Gain>=<3>\n<Name>=<Flute>\n"
                         "[New]\n<a>=<1>\n<b>=<2>\n");
}

// Church names are compared on their first 128 characters, so 128 'c' followed by AAA matches 128
// 'c' followed by BBB. A name given in the "_Organ" section counts as well.
TEST_F(OrgIniFileMerge, MatchesOnFirst128CharactersAndLongKeyForm)
{
    const std::string base(128, 'c');
    LoadBase("[Organ]\nChurchName=" + base + "AAA\n");
    ASSERT_TRUE(ini.MergeFile(dir.Write("user.ini", "[Organ]\nChurchName=" + base + "BBB\nX=1\n")));
    EXPECT_EQ(ini.GetValue("Organ", "X"), "1");
    // The "_" form of the long section also identifies the organ.
    ASSERT_TRUE(ini.MergeFile(dir.Write("user2.ini", "[_Organ]\nChurchName=" + base + "\nY=2\n")));
    EXPECT_EQ(ini.GetValue("Organ", "Y"), "2");
}

// When neither file holds a church name, the two are taken as the same organ and the merge goes
// ahead.
TEST_F(OrgIniFileMerge, TwoFilesWithoutChurchNameMatch)
{
    LoadBase("[Main]\nA=1\n");
    ASSERT_TRUE(ini.MergeFile(dir.Write("user.ini", "[_Main]\nA=2\n")));
    EXPECT_EQ(ini.GetValue("Main", "A"), "2");
}

// Church names compare with case, so "st. mary" is another church. MergeFile returns false, and
// not even the unrelated [X] section is added.
TEST_F(OrgIniFileMerge, MergeFileIgnoresOtherChurch)
{
    LoadBase("[Main]\nChurchName=St. Mary\nA=1\n");
    const std::string before = Dump(ini);
    EXPECT_FALSE(ini.MergeFile(dir.Write("user.ini", "[_Main]\nChurchName=st. mary\nA=2\n[X]\nb=1\n")));
    EXPECT_EQ(Dump(ini), before);
}

// An empty path, a missing file and a folder are each treated as nothing to merge. MergeFile
// reports success and leaves the contents alone.
TEST_F(OrgIniFileMerge, EmptyOrMissingPathChangesNothing)
{
    LoadBase("[Main]\nA=1\n");
    const std::string before = Dump(ini);
    EXPECT_TRUE(ini.MergeFile(""));
    EXPECT_TRUE(ini.MergeFile(dir.File("missing.ini")));
    EXPECT_TRUE(ini.MergeFile(dir.Path()));
    EXPECT_EQ(Dump(ini), before);
}

// --- OrgTextReader ---------------------------------------------------------

TEST(OrgTextReader, ReadsLinesAndReportsEnd)
{
    // A reader that was never opened counts as at its end and not ok, and it reads an empty line.
    // A failed Open leaves it at its end.
    TempDir dir;
    OrgTextReader reader;
    EXPECT_TRUE(reader.Eof());
    EXPECT_FALSE(reader.IsOk());
    EXPECT_EQ(reader.ReadLine(), "");
    EXPECT_FALSE(reader.Open(dir.File("missing.txt")));
    EXPECT_TRUE(reader.Eof());

    // The byte-order mark is skipped, and CRLF, LF and a lone CR each end a line. The empty line
    // between the two LFs is kept, and the final CR adds no empty line after "three".
    ASSERT_TRUE(reader.Open(dir.Write("a.txt", "\xEF\xBB\xBFone\r\ntwo\n\nthree\r")));
    std::vector<std::string> lines;
    while (!reader.Eof())
        lines.push_back(Utf8(reader.ReadLine()));
    EXPECT_TRUE(reader.IsOk());
    EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "", "three"}));
    // Close returns the reader to its end state and may be called twice in a row.
    reader.Close();
    EXPECT_TRUE(reader.Eof());
    reader.Close();

    // Files shorter than a byte-order mark are read from their first byte.
    for (const char* text : {"a", "ab", "\xEF\xBB"}) {
        ASSERT_TRUE(reader.Open(dir.Write("short.txt", text)));
        EXPECT_EQ(std::string(reader.ReadLine().To8BitData()), text);
        EXPECT_TRUE(reader.Eof());
    }
}
