// Drawstop and common definition keys in both key forms, the user-settings and
// registration-set sections, and their round trip.
#include "foundation/DispKeyTable.h"
#include "foundation/OrgConfig.h"
#include "foundation/OrgIniFile.h"
#include "foundation/OrgIniValues.h"
#include "model/ControlTestSupport.h"
#include "model/OrgDrawstop.h"
#include "support/ScriptedPrompt.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <wx/config.h>
#include <wx/fileconf.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// One key in its two forms.
struct Key {
    const char* longForm;
    const char* shortForm;
    // Mode 0 gives the long form and any other mode the short form.
    wxString In(int mode) const { return mode == 0 ? longForm : shortForm; }
};

const Key MidiKey{"StopControlMIDIKeyNumber", "Midi1"};
const Key MidiKey2{"StopControlMIDIKeyNumber2", "Midi2"};
const Key MidiChannel{"StopControlMIDIChannelNumber", "MidiCh"};
const Key MidiType{"StopControlMIDIType", "MidiType"};
const Key Feedback{"MIDIFeedback", "MidiFB"};
const Key CrescBits{"CrescBits", "CrBits"};
const Key Row{"DispDrawstopRow", "DSRow"};
const Key Column{"DispDrawstopCol", "DSCol"};

// A drawstop read from a file in one key form, with an organ of three layouts
// whose drawstop grid has 8 columns and two extra rows of 10 columns.
class DrawstopKeysTest : public OrganTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override
    {
        OrganTest::SetUp();
        // The global key form is set before any key or section name is built.
        DispKeyMode = Mode();
        organ->DispDrawstopCols = 8;
        organ->DispExtraDrawstopRows = 2;
        organ->DispExtraDrawstopCols = 10;
        // values reads from the fixture's file; tests that need a fresh file make their own
        // reader.
        values.file = &file;
        // Built once the organ exists, so that it has its three layouts.
        drawstop = OrgDrawstop();
    }

    int Mode() const { return GetParam(); }
    // The number 12 is padded to three digits in the long form only, and ReadDefinition derives
    // the drawstop's number from this name.
    wxString Section() const { return Mode() == 0 ? "Stop012" : "Stp12"; }

    void Set(const Key& key, const wxString& value) { file.SetValue(Section(), key.In(Mode()), value); }
    // Takes a raw key name, for keys whose two forms differ by more than a suffix.
    void Set(const wxString& key, const wxString& value) { file.SetValue(Section(), key, value); }
    // The position keys of all three layouts, valid.
    void SetPositions()
    {
        for (int i = 0; i < 3; ++i) {
            // Layout 0's keys have no suffix, while layouts 1 and 2 end in their index, for
            // example DSRow2.
            const wxString suffix = i == 0 ? wxString() : wxString::Format("%d", i);
            Set(Row.In(Mode()) + suffix, "1");
            Set(Column.In(Mode()) + suffix, "1");
        }
    }

    OrgIniFile file;
    OrgIniValues values;
    OrgDrawstop drawstop;
};

INSTANTIATE_TEST_SUITE_P(BothForms, DrawstopKeysTest, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param == 0 ? "Long" : "Short"; });

TEST_P(DrawstopKeysTest, MidiKeyWithoutTypeIsANote)
{
    Set(MidiKey, "36");
    drawstop.ReadMidiSettings(values, Section());
    EXPECT_EQ(drawstop.midiKey, 36);
    // With no MidiType key, a configured key reads as type 0x90.
    EXPECT_EQ(drawstop.midiType, 0x90);

    OrgDrawstop none;
    // A section with no keys leaves key and type at 0 and the second key at 255, its none value,
    // and reports nothing.
    none.ReadMidiSettings(values, "Empty");
    EXPECT_EQ(none.midiKey, 0);
    EXPECT_EQ(none.midiType, 0);
    EXPECT_EQ(none.midiKey2, 255);
    EXPECT_TRUE(values.errorText.empty());
}

TEST_P(DrawstopKeysTest, TypeIndexSelectsTheStatusKind)
{
    const struct {
        const char* index;
        uint16_t type;
    } cases[] = {{"1", 0x90}, {"2", 0xB0}, {"3", 0xC0}};
    for (const auto& t : cases) {
        Set(MidiType, t.index);
        drawstop.ReadMidiSettings(values, Section());
        EXPECT_EQ(drawstop.midiType, t.type) << t.index;
    }
}

TEST_P(DrawstopKeysTest, ChannelZeroIsTheCommandChannel)
{
    // The hook makes the command channel 4, so channel 0 reads as 4 + 1 = 5, while 16 is kept as
    // is.
    ControlHooks().commandChannel = [] { return 4; };
    Set(MidiChannel, "0");
    drawstop.ReadMidiSettings(values, Section());
    EXPECT_EQ(drawstop.midiChannel, 5);
    Set(MidiChannel, "16");
    drawstop.ReadMidiSettings(values, Section());
    EXPECT_EQ(drawstop.midiChannel, 16);
}

TEST_P(DrawstopKeysTest, FeedbackChannel16IsTheDefaultFeedbackChannel)
{
    TempDir dir;
    wxFileConfig store(wxEmptyString, wxEmptyString, wxString::FromUTF8(dir.File("store.ini")),
                       wxEmptyString, wxCONFIG_USE_LOCAL_FILE);
    // The temporary file store becomes the global wxConfig for OrgConfig to use, and the previous
    // one is put back at the end.
    wxConfigBase* previous = wxConfigBase::Set(&store);
    new OrgConfig; // owned through g_orgConfig, deleted by the global reset
    g_orgConfig->SetDefaultFBChannel(3);

    // 4132 is 16 * 256 + 36, with the channel in the high byte and the note in the low byte.
    // Channel 16 is replaced by the default feedback channel 3, giving 3 * 256 + 36 = 804.
    Set(Feedback, "4132"); // channel 16, note 36
    drawstop.ReadMidiSettings(values, Section());
    EXPECT_EQ(drawstop.feedback, (3 << 8) | 36);

    // 4095 is 15 * 256 + 255, which is channel 15, so the value is kept unchanged.
    Set(Feedback, "4095"); // the highest own channel stays
    drawstop.ReadMidiSettings(values, Section());
    EXPECT_EQ(drawstop.feedback, 4095);

    // g_orgConfig is deleted while its store is still installed, and only then is the previous
    // config restored.
    delete g_orgConfig;
    wxConfigBase::Set(previous);
}

TEST_P(DrawstopKeysTest, SecondNumberMinusOneIsNoneAndNotWrittenBack)
{
    Set(MidiKey2, "-1");
    drawstop.ReadMidiSettings(values, Section());
    // -1 reads as 255, the none value, and WriteMidiSettings then skips the key.
    EXPECT_EQ(drawstop.midiKey2, 255);

    OrgIniFile out;
    OrgIniValues writer;
    writer.file = &out;
    drawstop.WriteMidiSettings(writer, Section());
    EXPECT_FALSE(out.HasKey(Section(), MidiKey2.In(Mode())));
}

TEST_P(DrawstopKeysTest, CrescendoBits)
{
    // The string is 32 characters with X at both ends; the first character is bit 0 and the last
    // is bit 31.
    const wxString edges = "X" + wxString(30, '.') + "X";
    // Each case starts from mask 0x10, so every expected mask shows the old value replaced. Only
    // upper-case X sets a bit. A 31-character or absent string falls back to the single keys,
    // where CrescBit03 sets bit 2 because single keys count from 1. A 33-character string uses its
    // first 32 and reports Too long string.
    const struct {
        const char* what;
        wxString bits;          // empty: no CrescBits key
        bool withSingleKeys;    // CrescBit03 / CrBit3 set as well
        uint32_t mask;
        bool reported;
    } cases[] = {
        {"32 characters", edges, true, 0x80000001u, false},
        {"lower-case x", "x" + wxString(30, '.') + "X", false, 0x80000000u, false},
        {"31 characters read the single keys", wxString(31, 'X'), true, 1u << 2, false},
        {"missing reads the single keys", wxString(), true, 1u << 2, false},
        {"33 characters are cut", edges + "X", true, 0x80000001u, true},
    };
    for (const auto& t : cases) {
        OrgIniFile f;
        OrgIniValues v;
        v.file = &f;
        if (!t.bits.empty())
            f.SetValue(Section(), CrescBits.In(Mode()), t.bits);
        if (t.withSingleKeys)
            f.SetValue(Section(), Mode() == 0 ? "CrescBit03" : "CrBit3", "Y");
        OrgDrawstop d;
        d.crescendoMask = 0x10;
        d.ReadCrescendoBits(v, Section());
        EXPECT_EQ(d.crescendoMask, t.mask) << t.what;
        EXPECT_EQ(v.errorText.StartsWith("Too long string: "), t.reported) << t.what;
    }
}

TEST_P(DrawstopKeysTest, ExtraRowsTakeTheirOwnColumnRange)
{
    // Rows 100 and 101 are the two extra rows and take columns 1 to 10, while row 99 takes 1 to 8.
    // So column 10 on row 99 reads as 1 and is reported. Row 102 lies past the extra rows, so both
    // row and column read as 1.
    const struct {
        const char* row;
        const char* column;
        int16_t expectedRow;
        int16_t expectedColumn;
        bool reported;
    } cases[] = {
        {"100", "10", 100, 10, false}, // extra row: up to DispExtraDrawstopCols
        {"99", "8", 99, 8, false},     // jamb row: up to DispDrawstopCols
        {"99", "10", 99, 1, true},
        {"101", "10", 101, 10, false},
        {"102", "1", 1, 1, true}, // beyond the extra rows
    };
    for (const auto& t : cases) {
        OrgIniFile f;
        OrgIniValues v;
        v.file = &f;
        // The same position goes to all three layouts, so row and column show the case whichever
        // layout is current.
        for (int i = 0; i < 3; ++i) {
            const wxString suffix = i == 0 ? wxString() : wxString::Format("%d", i);
            f.SetValue(Section(), Row.In(Mode()) + suffix, t.row);
            f.SetValue(Section(), Column.In(Mode()) + suffix, t.column);
        }
        OrgDrawstop d;
        d.ReadDefinition(v, Section());
        EXPECT_EQ(d.row, t.expectedRow) << t.row << "/" << t.column;
        EXPECT_EQ(d.column, t.expectedColumn) << t.row << "/" << t.column;
        // Any report counts here; its text is not checked.
        EXPECT_EQ(!v.errorText.empty(), t.reported) << t.row << "/" << t.column;
    }
}

TEST_P(DrawstopKeysTest, MissingRowIsReportedAndReadsOne)
{
    SetPositions();
    // Only layout 2's row is removed, so the single report names that key with suffix 2.
    file.DeleteKey(Section(), Row.In(Mode()) + "2");
    drawstop.ReadDefinition(values, Section());
    EXPECT_EQ(values.errorText, "Missing value: " + Section() + "/" + Row.In(Mode()) + "2");
    EXPECT_EQ(drawstop.layoutRows[2], 1);
    ASSERT_FALSE(TestPrompt().asked.empty());
    // The report also reaches the prompt, with this caption.
    EXPECT_EQ(TestPrompt().asked[0].caption, "Error loading file");
}

TEST_P(DrawstopKeysTest, MissingLinkIsReportedAndReadsZero)
{
    SetPositions();
    // NLinks is set under one name, which serves both forms.
    Set("NLinks", "2");
    // Link indices are padded to three digits in the long form only, so this is Link000 or Lnk0.
    Set(Mode() == 0 ? "Link000" : "Lnk0", "7");
    drawstop.ReadDefinition(values, Section());
    // The missing second link reads as 0 and is reported.
    EXPECT_EQ(drawstop.links, (std::vector<int16_t>{7, 0}));
    EXPECT_EQ(values.errorText,
              "Missing value: " + Section() + "/" + (Mode() == 0 ? "Link001" : "Lnk1"));
}

TEST_P(DrawstopKeysTest, CurrentLayoutGivesThePosition)
{
    // With layout 1 current, row, column and the displayed flag come from the keys with suffix 1.
    organ->CurrLay = 1;
    SetPositions();
    Set(Row.In(Mode()) + "1", "4");
    Set(Column.In(Mode()) + "1", "6");
    Set(Mode() == 0 ? "Displayed1" : "Show1", "Y");
    drawstop.ReadDefinition(values, Section());
    EXPECT_EQ(drawstop.row, 4);
    EXPECT_EQ(drawstop.column, 6);
    EXPECT_TRUE(drawstop.displayed);
    // Layouts 0 and 2 have no displayed key, so they read false.
    EXPECT_EQ(drawstop.displayedPerLayout, (std::vector<bool>{false, true, false}));
    EXPECT_EQ(drawstop.number, 12);
    EXPECT_TRUE(values.errorText.empty());
}

TEST_P(DrawstopKeysTest, DefinitionRoundTrip)
{
    // Every field is set away from its default, so no write can skip it and the read-back compares
    // real values.
    OrgDrawstop original;
    original.name = "Open_Diapason|8'";
    original.shortcutKey = 97;
    original.displayedPerLayout = {true, false, true};
    original.displayed = true;
    // Layout 1 sits on extra row 100, so its column 10 is in range there.
    original.layoutRows = {3, 100, 5};
    original.layoutColumns = {4, 10, 8};
    original.row = 3;
    original.column = 4;
    original.invertedDisplay = true;
    original.imageNum = 2;
    original.buttonStyle = 15;
    original.links = {0, 4, 9999};
    original.midiKey = 20;
    original.midiKey2 = 21;
    original.midiChannel = 5;
    original.midiType = 0xB0;
    // By the channel * 256 + note rule, 0x0324 is feedback channel 3, note 36.
    original.feedback = 0x0324;
    original.midiInvert = true;
    original.hidden = true;
    // 0x8000F001 sets bits 0, 12 to 15 and 31, which gives the CrescBits string checked below.
    original.crescendoMask = 0x8000F001u;
    original.size = 12;
    original.bold = true;
    original.fontName = "DejaVu Sans";

    OrgIniFile out;
    OrgIniValues writer;
    writer.file = &out;
    original.WriteDefinition(writer, Section());
    // Keys of this form only.
    EXPECT_TRUE(out.HasKey(Section(), MidiKey.In(Mode())));
    // 1 - Mode() is the other key form, which must not appear.
    EXPECT_FALSE(out.HasKey(Section(), MidiKey.In(1 - Mode())));
    EXPECT_EQ(out.GetValue(Section(), CrescBits.In(Mode())), "X" + wxString(11, '.') + "XXXX" + wxString(15, '.') + "X");
    EXPECT_EQ(out.GetValue(Section(), Mode() == 0 ? "Link002" : "Lnk2"), "9999");

    OrgIniValues reader;
    reader.file = &out;
    OrgDrawstop copy;
    copy.ReadDefinition(reader, Section());
    EXPECT_TRUE(reader.errorText.empty()) << reader.errorText;

    EXPECT_EQ(copy.name, original.name);
    EXPECT_EQ(copy.number, 12);
    EXPECT_EQ(copy.shortcutKey, original.shortcutKey);
    EXPECT_EQ(copy.displayedPerLayout, original.displayedPerLayout);
    EXPECT_EQ(copy.displayed, original.displayed);
    EXPECT_EQ(copy.layoutRows, original.layoutRows);
    EXPECT_EQ(copy.layoutColumns, original.layoutColumns);
    EXPECT_EQ(copy.row, original.row);
    EXPECT_EQ(copy.column, original.column);
    EXPECT_EQ(copy.invertedDisplay, original.invertedDisplay);
    EXPECT_EQ(copy.imageNum, original.imageNum);
    EXPECT_EQ(copy.buttonStyle, original.buttonStyle);
    EXPECT_EQ(copy.links, original.links);
    EXPECT_EQ(copy.midiKey, original.midiKey);
    EXPECT_EQ(copy.midiKey2, original.midiKey2);
    EXPECT_EQ(copy.midiChannel, original.midiChannel);
    EXPECT_EQ(copy.midiType, original.midiType);
    EXPECT_EQ(copy.feedback, original.feedback);
    EXPECT_EQ(copy.midiInvert, original.midiInvert);
    EXPECT_EQ(copy.hidden, original.hidden);
    EXPECT_EQ(copy.crescendoMask, original.crescendoMask);
    EXPECT_EQ(copy.size, original.size);
    EXPECT_EQ(copy.bold, original.bold);
    EXPECT_EQ(copy.fontName, original.fontName);

    // Writing what was read changes nothing.
    OrgIniFile again;
    OrgIniValues writer2;
    writer2.file = &again;
    copy.WriteDefinition(writer2, Section());
    // The same key count and the same value for each key mean the second write equals the first.
    ASSERT_EQ(again.GetKeyCount(Section()), out.GetKeyCount(Section()));
    for (int32_t i = 0; i < out.GetKeyCount(Section()); ++i) {
        const wxString key = out.GetKeyName(Section(), i);
        EXPECT_EQ(again.GetValue(Section(), key), out.GetKeyValue(Section(), i)) << key;
    }
}

TEST_P(DrawstopKeysTest, DefaultsAreLeftOut)
{
    SetPositions();
    // Only the positions are read, so every other field keeps its default.
    drawstop.ReadDefinition(values, Section());
    OrgIniFile out;
    OrgIniValues writer;
    writer.file = &out;
    drawstop.WriteDefinition(writer, Section());
    // Read from positions alone, a drawstop writes back the positions of the
    // three layouts, its channel (the command channel + 1, now explicit) and the
    // two text-style keys whose writers always store them.
    std::vector<wxString> keys;
    for (int32_t i = 0; i < out.GetKeyCount(Section()); ++i)
        keys.push_back(out.GetKeyName(Section(), i));
    // Both lists are sorted, so the order of keys in the file does not matter.
    std::sort(keys.begin(), keys.end());
    std::vector<wxString> expected;
    for (int i = 0; i < 3; ++i) {
        const wxString suffix = i == 0 ? wxString() : wxString::Format("%d", i);
        expected.push_back(Row.In(Mode()) + suffix);
        expected.push_back(Column.In(Mode()) + suffix);
    }
    expected.push_back(MidiChannel.In(Mode()));
    expected.push_back(Mode() == 0 ? "DispLabelColour" : "TxtColor");
    expected.push_back(Mode() == 0 ? "DispLabelFontSize" : "FontSize");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(keys, expected);
    EXPECT_EQ(out.GetValue(Section(), MidiChannel.In(Mode())), "1");
}

TEST_P(DrawstopKeysTest, WriteSettingsNamesTheSectionFromTheNumber)
{
    drawstop.number = 12;
    drawstop.midiKey = 36;
    drawstop.midiKey2 = 255;
    drawstop.midiType = 0x90;
    drawstop.shortcutKey = 65;
    // DispKey(DK_Stop) is the bare prefix; WriteSettings appends the number to it in place.
    const wxString prefix = DispKey(DK_Stop);
    const wxString expected = Mode() == 0 ? "Stop012" : "Stp12";

    for (const bool overBase : {false, true}) {
        OrgIniFile out;
        OrgIniValues writer;
        writer.file = &out;
        wxString section = prefix;
        // section is passed by reference and comes back as the full name whatever overBase is.
        drawstop.WriteSettings(writer, overBase, section);
        EXPECT_EQ(section, expected);
        // With overBase the values go to the name with a leading underscore, while section itself
        // keeps the plain name.
        const wxString written = overBase ? "_" + expected : expected;
        EXPECT_EQ(out.GetValue(written, MidiKey.In(Mode())), "36") << overBase;
        // The type is written as its index, so 0x90 becomes 1.
        EXPECT_EQ(out.GetValue(written, MidiType.In(Mode())), "1") << overBase;
        EXPECT_EQ(out.GetValue(written, Mode() == 0 ? "ShortcutKey" : "Kbd"), "65") << overBase;
        // No crescendo steps: CrescBits equals its default of 32 dots.
        EXPECT_FALSE(out.HasKey(written, CrescBits.In(Mode()))) << overBase;
        // 255 means there is no second key, so none is written.
        EXPECT_FALSE(out.HasKey(written, MidiKey2.In(Mode())));
    }
}

TEST_P(DrawstopKeysTest, NumberZeroWritesUnderTheBarePrefix)
{
    drawstop.number = 0;
    drawstop.crescendoMask = 1;
    OrgIniFile out;
    OrgIniValues writer;
    writer.file = &out;

    wxString settings = "Locker";
    // With number 0 the name is left as given and the values are written there.
    drawstop.WriteSettings(writer, false, settings);
    EXPECT_EQ(settings, "Locker");
    // Mask 1 sets bit 0 only, giving one X followed by 31 dots.
    EXPECT_EQ(out.GetValue("Locker", CrescBits.In(Mode())), "X" + wxString(31, '.'));

    wxString registration = "Locker";
    // WriteCrescendoBits always appends the number, padded to three digits in the long form, even
    // when the number is 0.
    drawstop.WriteCrescendoBits(writer, false, registration);
    EXPECT_EQ(registration, Mode() == 0 ? "Locker000" : "Locker0");
    EXPECT_TRUE(out.HasKey(registration, CrescBits.In(Mode())));

    // Without steps nothing is written to the registration set.
    OrgIniFile empty;
    OrgIniValues writer2;
    writer2.file = &empty;
    drawstop.crescendoMask = 0;
    wxString none = "Stop";
    drawstop.WriteCrescendoBits(writer2, true, none);
    // No section is created at all, even with overBase true.
    EXPECT_EQ(empty.GetSectionCount(), 0);
}

} // namespace
