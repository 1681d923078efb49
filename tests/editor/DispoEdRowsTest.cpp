// The editor's Parameters/Values rows over the hand-built organ: every display
// format on a real list row, the typed fields, the rows of each kind of object
// in order with their fields and edit kinds, and the font rows opening and
// closing.
#include "EditorTestSupport.h"

#include "combination/OrgPiston.h"
#include "foundation/OrgIniVocab.h"
#include "model/OrgEnclosure.h"
#include "model/OrgLabel.h"
#include "model/OrgStop.h"
#include "model/OrgTremulant.h"
#include "model/SostenutoCpl.h"

#include <wx/listctrl.h>

#include <cstring>

namespace {

using namespace editor_test;
using namespace DispoItem;

// The address of the member a field stands for; null for none.
const void* FieldAddress(const DispoField& field)
{
    // A pointer alternative is its own address. The screen size, pair and quad alternatives give
    // the address of their first member, and any other alternative gives null.
    return std::visit(
        [](const auto& f) -> const void* {
            using F = std::decay_t<decltype(f)>;
            if constexpr (std::is_pointer_v<F>)
                return f;
            else if constexpr (std::is_same_v<F, DispoScreenSize>)
                return f.value;
            else if constexpr (std::is_same_v<F, DispoInt16Pair>)
                return f.first;
            else if constexpr (std::is_same_v<F, DispoInt16Quad>)
                return f.v[0];
            else
                return nullptr;
        },
        field);
}

// Column 0 of the list holds the row's text and column 1 its value.
class EditorRowsGui : public EditorGui {
protected:
    wxString Value(long row) const { return editor->list->GetItemText(row, 1); }
    wxString Text(long row) const { return editor->list->GetItemText(row, 0); }
    long Rows() const { return editor->list->GetItemCount(); }
    const DispoRowData& Record(long row) const { return *editor->RowData(row); }
    // The value `field` shows in `format` on a fresh row of the selected item.
    wxString Shown(int format, DispoField field, int kind = EditKind::None)
    {
        // Clears the rows first so the single row under test is always at index 0.
        editor->ClearRows();
        editor->SetRow(0, "test", format, std::move(field), kind);
        return Value(0);
    }
    std::vector<wxString> Texts() const
    {
        std::vector<wxString> texts;
        for (long i = 0; i < Rows(); ++i)
            texts.push_back(Text(i));
        return texts;
    }
};

TEST_F(EditorRowsGui, EveryFormatWritesItsValue)
{
    // Worked values: crescendo marks are 32 characters, with bit 0 shown as the first 'O'. A
    // panpot of 64 out of 127 shows as 50%. The rectangle's second corner is origin plus size, 1 +
    // 10 = 11 and 2 + 20 = 22. Rotation angles are in tenths of a degree, so 15 shows as 1.5 and
    // -20 as -2.0, while the fourth value shows as is.
    OrgStop& stop = *organ->Manuals[1].stops[0];
    Select(Stop, 1, 0);

    int16_t s0 = 0, s1 = 1, s2 = 2, s7 = 7, sx = 3, sy = -4, big = 99;
    int16_t rot[4] = {15, -20, 0, 7}, rect[4] = {1, 2, 10, 20};
    uint32_t none = 0, first = 1;
    OrgRelaxed<int32_t> pan[4] = {0, 1, 64, 127};
    wxString empty;
    OrgControl* noControl = nullptr;
    OrgLabel font;
    font.xSize = 3;
    font.size = 8;
    OrgLabel pixels;
    pixels.xSize = 5;
    pixels.size = 0;

    struct Case {
        int format;
        DispoField field;
        wxString text;
    };
    const std::vector<Case> cases = {
        {RowFormat::CrescendoMarks, &none, wxString('.', 32)},
        {RowFormat::CrescendoMarks, &first, "O" + wxString('.', 31)},
        {RowFormat::Percent, &pan[0], "0%"},
        {RowFormat::Percent, &pan[1], "1%"},
        {RowFormat::Percent, &pan[2], "50%"},
        {RowFormat::Percent, &pan[3], "100%"},
        {RowFormat::MidiInput, &s0, "0. "},
        {RowFormat::MidiInput, &s7, "7. "},
        {RowFormat::MidiInput, &s1, "1. Manual 0 (Ped)"},
        {RowFormat::MidiInput, &s2, "2. Manual 1 (Main)"},
        {RowFormat::FontSize, static_cast<OrgFont*>(&font), "MEDIUM"},
        {RowFormat::FontSize, static_cast<OrgFont*>(&pixels), "(5;0) px"},
        {RowFormat::TextOrDefault, &empty, "(default)"},
        {RowFormat::Text, &empty, ""},
        {RowFormat::OneBased, &s0, "1"},
        {RowFormat::Position, DispoInt16Pair{&sx, &sy}, "( 3 ; -4 )"},
        {RowFormat::Offset, DispoInt16Pair{&sx, &sy}, "( +3 ; -4 )"},
        {RowFormat::Rotation3D, DispoInt16Quad{{&rot[0], &rot[1], &rot[2], &rot[3]}},
         wxString::FromUTF8("( 1.5\u00b0 ; -2.0\u00b0 ; 0.0\u00b0 ; 7 )")},
        {RowFormat::Rectangle, DispoInt16Quad{{&rect[0], &rect[1], &rect[2], &rect[3]}},
         "( 1 ; 2 )-( 11 ; 22 )"},
        {RowFormat::ControlRef, &noControl, "Select control!"},
        {RowFormat::WindchestName, &s1, "Chest A"},
        {RowFormat::Manual, &s2, "2. Swell"},
        // Numbers that name no windchest group or manual show nothing.
        {RowFormat::WindchestName, &big, ""},
        {RowFormat::Manual, &big, ""},
        {RowFormat::Manual, &sy, ""},
        {RowFormat::YesNo, &stop.Percussive, "No"},
        {RowFormat::Setting, &stop.StopVolume, "100"},
        {RowFormat::LayoutCount, {}, "2"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Shown(c.format, c.field), c.text) << "format " << c.format;

    // The MIDI assignment of the selected item's control.
    struct Midi {
        uint16_t type;
        int16_t key, channel;
        const char* text;
    };
    for (const Midi& m : {Midi{0x90, 60, 0, "9x3C"}, Midi{0x90, 60, 3, "923C"},
                          Midi{0, 60, 5, "- - -"}, Midi{0xB0, 7, 0, "Bx07"}}) {
        stop.midiType = m.type;
        stop.midiKey = m.key;
        stop.midiChannel = m.channel;
        EXPECT_EQ(Shown(RowFormat::MidiAssignment, {}), m.text);
    }

    // Screen sizes by their axis's presets, and pixel counts.
    int16_t mediumWidth = ScreenSizePreset(1, false), largeHeight = ScreenSizePreset(3, true),
            pixelsWide = 1234;
    EXPECT_EQ(Shown(RowFormat::ScreenSize, DispoScreenSize{&mediumWidth, false}), "MEDIUM");
    EXPECT_EQ(Shown(RowFormat::ScreenSize, DispoScreenSize{&largeHeight, true}), "LARGE");
    EXPECT_EQ(Shown(RowFormat::ScreenSize, DispoScreenSize{&pixelsWide, false}), "1234");

    // Formats that write nothing leave the column as it was.
    for (int format : {RowFormat::None, RowFormat::Unwritten, RowFormat::Count}) {
        Shown(format, &s1);
        editor->list->SetItem(0, 1, "kept");
        editor->UpdateRowValue(0);
        EXPECT_EQ(Value(0), "kept") << format;
    }

    // A piston whose target is missing, and the piston target format on an
    // item without a piston, show nothing.
    Select(Piston, 0, 0);
    EXPECT_EQ(Value(0), "");
    Select(Stop, 1, 0);
    EXPECT_EQ(Shown(RowFormat::PistonTarget, {}), "");

    // An item without an object has no MIDI assignment to show.
    Select(SpecialGeneral, 0, -1);
    EXPECT_EQ(Shown(RowFormat::MidiAssignment, {}), "");

    // No selected item: the value waits for a refresh.
    editor->tree->Unselect();
    ASSERT_EQ(editor->SelectedItemData(), nullptr);
    EXPECT_EQ(Shown(RowFormat::Number, &s7), "");
}

// Writes clamp to the width of the target type (70000 becomes 32767 in 16 bits, and 5 becomes
// true). Text and computed counts take no number.
TEST(DispoField, EachFieldKeepsItsOwnWidth)
{
    // The neighbouring member shows whether a 16-bit write spills past its own two bytes.
    struct Pair16 {
        int16_t value = 0;
        int16_t next = 11;
    } pair16;
    int32_t i32 = 0;
    uint32_t u32 = 0;
    bool flag = false;
    OrgRelaxed<int16_t> r16 = 0;
    OrgRelaxed<int32_t> r32 = 0;
    int16_t screen = 0;
    wxString text = "x";
    struct Case {
        DispoField field;
        int64_t written;
        std::optional<int64_t> read;
    };
    const std::vector<Case> cases = {
        {&pair16.value, 70000, 32767},
        {&pair16.value, -70000, -32768},
        {&i32, 70000, 70000},
        {&u32, 0xFFFFFFFFll, 0xFFFFFFFFll},
        {&flag, 5, 1},
        {&r16, 40000, 32767},
        {&r32, -5, -5},
        {DispoScreenSize{&screen, true}, 800, 800},
        {&text, 3, std::nullopt},
        {DispoCount([] { return 4; }), 9, 4},
    };
    for (const Case& c : cases) {
        WriteFieldNumber(c.field, c.written);
        EXPECT_EQ(ReadFieldNumber(c.field), c.read) << c.field.index();
    }
    // The member beside the 16-bit one is untouched.
    EXPECT_EQ(pair16.next, 11);
    EXPECT_EQ(text, "x");
    // Writing a number to a text or a computed count reports failure rather than changing
    // anything.
    EXPECT_FALSE(WriteFieldNumber(&text, 1));
    EXPECT_FALSE(WriteFieldNumber(DispoCount([] { return 4; }), 1));
}

// Row counts per kind of tree item; the volume row is registered only for the organ, at row 8.
TEST_F(EditorRowsGui, EachKindOfObjectShowsItsRowsInOrder)
{
    // Adds a collective so that its tree item exists to be selected.
    organ.Add(organ->CollAdd, "Coll");
    editor->BuildTree();
    struct Case {
        int type, parentIndex, index;
        long rows;
    };
    const Case cases[] = {
        {Organ, 0, 0, 45},
        {AddCollective, 0, 0, 11},
        {Stop, 1, 0, 19},
        {Manual, 0, 1, 12},
        {Windchest, 0, 0, 4},
        {Enclosure, 0, 0, 3},
        {Tremulant, 0, 0, 16},
        {Label, 0, 0, 12},
        {Piston, 0, 0, 9},
        {Labels, 0, 0, 2},
        {Manuals, 0, 0, 2},
        {Couplers, 1, 0, 1},
        {Layouts, 0, 0, 1},
        {RegLocker, 0, 0, 0},
        {Sostenuto, 0, 0, 0},
        {CrescendoInhibitor, 0, 0, 0},
        // The bass coupler numbered above 99 is a helper.
        {Coupler, 0, -1, 0},
        {Coupler, 1, 0, 15},
    };
    for (const Case& c : cases) {
        Select(c.type, c.parentIndex, c.index);
        EXPECT_EQ(Rows(), c.rows) << "type " << c.type;
        EXPECT_EQ(editor->volumeRow, c.type == Organ ? 8 : -1) << "type " << c.type;
    }

    Select(Organ, 0, 0);
    EXPECT_EQ(Text(8), "Relative volume");
    EXPECT_EQ(Text(21), "    - \" - offseted?");
    Select(Stop, 1, 0);
    const std::vector<wxString> stopTexts = Texts();
    EXPECT_EQ(std::vector<wxString>(stopTexts.begin(), stopTexts.begin() + 4),
              (std::vector<wxString>{"Pipes...", "First manual key", "First accessible pipe",
                                     "Last accessible pipe"}));
    EXPECT_EQ(std::vector<wxString>(stopTexts.end() - 4, stopTexts.end()),
              (std::vector<wxString>{"Windchest", "Relative volume", "Pitch", "Percussive?"}));
    Select(Piston, 0, 0);
    EXPECT_EQ(Text(0), "Control");
    EXPECT_EQ(Text(1), "Name");
    Select(Labels, 0, 0);
    EXPECT_EQ(Text(1), "Font");
    EXPECT_EQ(Record(1).editKind, EditKind::FontName);

    // The bass coupler with a number of the disposition.
    organ->BassCoupler->number = 5;
    Select(Coupler, 0, -1);
    EXPECT_EQ(Rows(), 15);
    EXPECT_EQ(Text(11), "Destination manual");

    // The sostenuto coupler ends with its manual: it has no repetition of
    // its own for a row to edit.
    organ->Sostenuto = std::make_unique<SostenutoCpl>();
    organ->Sostenuto->manualIndex = 1;
    editor->BuildTree();
    Select(Sostenuto, 0, 0);
    ASSERT_GT(Rows(), 1);
    EXPECT_EQ(Text(Rows() - 1), "Manual");
    EXPECT_EQ(Record(Rows() - 1).editKind, EditKind::SostenutoManual);
    for (const wxString& text : Texts())
        EXPECT_FALSE(text.Contains("Repetitive")) << text;
}

TEST_F(EditorRowsGui, EachRowShowsItsMemberWithItsFormatAndKind)
{
    struct Expected {
        int format;
        const void* field;
        int kind;
    };
    // Checks each row's format, field address and edit kind in order, and that the row index it
    // stores matches its position in the list.
    auto check = [this](const std::vector<Expected>& expected, const char* what) {
        ASSERT_EQ(Rows(), long(expected.size())) << what;
        for (size_t i = 0; i < expected.size(); ++i) {
            const DispoRowData& r = Record(long(i));
            EXPECT_EQ(r.format, expected[i].format) << what << " row " << i;
            EXPECT_EQ(FieldAddress(r.field), expected[i].field) << what << " row " << i;
            EXPECT_EQ(r.editKind, expected[i].kind) << what << " row " << i;
            EXPECT_EQ(r.row, int(i));
        }
    };

    OrgStop& s = *organ->Manuals[1].stops[0];
    Select(Stop, 1, 0);
    check({{RowFormat::Number, &s.NumberOfLogicalPipes, EditKind::Pipes},
           {RowFormat::Number, &s.FirstAccessiblePipeLogicalKeyNumber, EditKind::FirstManualKey},
           {RowFormat::Number, &s.FirstAccessiblePipeLogicalPipeNumber, EditKind::FirstPipe},
           {RowFormat::Number, &s.NumberOfAccessiblePipes, EditKind::LastPipe},
           {RowFormat::Name, &s.name, EditKind::ControlName},
           {RowFormat::YesNo, &s.displayed, EditKind::Flag},
           {RowFormat::None, nullptr, EditKind::FontHeader},
           {RowFormat::Shortcut, &s.shortcutKey, EditKind::ShortcutKey},
           {RowFormat::RowColumn, static_cast<OrgControl*>(&s), EditKind::DrawstopPosition},
           {RowFormat::YesNo, &s.invertedDisplay, EditKind::Flag},
           {RowFormat::Number, &s.buttonStyle, EditKind::ButtonStyle},
           {RowFormat::Number, &s.imageNum, EditKind::DrawstopImage},
           {RowFormat::MidiAssignment, nullptr, EditKind::MidiCommand},
           {RowFormat::CrescendoMarks, &s.crescendoMask, EditKind::CrescendoSteps},
           {RowFormat::ListSize, &s.links, EditKind::Links},
           {RowFormat::WindchestName, &s.WindchestGroup, EditKind::Windchest},
           {RowFormat::Setting, &s.StopVolume, EditKind::StopVolume},
           {RowFormat::Setting, &s.StopPitch, EditKind::StopPitch},
           {RowFormat::YesNo, &s.Percussive, EditKind::Flag}},
          "stop");
    EXPECT_EQ(editor->currentObject, &s);

    OrgManual& m = organ->Manuals[1];
    Select(Manual, 0, 1);
    check({{RowFormat::Name, &m.name, EditKind::ControlName},
           {RowFormat::MidiInput, &m.midiInput, EditKind::MidiInput},
           {RowFormat::Number, &m.volume, EditKind::ManualVolume},
           {RowFormat::Setting, &m.outPort, EditKind::OutputPort},
           {RowFormat::Number, &m.logicalKeyCount, EditKind::LogicalKeys},
           {RowFormat::Number, &m.accessibleKeyCount, EditKind::AccessibleKeys},
           {RowFormat::Number, &m.firstAccessibleKey, EditKind::FirstLogicalKey},
           {RowFormat::Number, &m.firstMidiNote, EditKind::FirstAccessibleKey},
           {RowFormat::Number, &m.tremulantCount, EditKind::ManualTremulants},
           {RowFormat::YesNo, &m.displayed, EditKind::Flag},
           {RowFormat::YesNo, &m.keyColourInverted, EditKind::Flag},
           {RowFormat::YesNo, &m.keyColourWooden, EditKind::Flag}},
          "manual");
    EXPECT_EQ(editor->currentObject, &m);

    OrgWindchest& w = *organ->Windchests[1];
    Select(Windchest, 0, 0);
    check({{RowFormat::Name, &w.name, EditKind::ControlName},
           {RowFormat::Percent, &w.Panpot, EditKind::Panpot},
           {RowFormat::Number, &w.NumberOfEnclosures, EditKind::WindchestEnclosures},
           {RowFormat::Number, &w.NumberOfTremulants, EditKind::WindchestTremulants}},
          "windchest");
    EXPECT_EQ(editor->currentObject, &w);

    OrgEnclosure& e = *organ->Enclosures[0];
    Select(Enclosure, 0, 0);
    check({{RowFormat::Name, &e.name, EditKind::ControlName},
           {RowFormat::MidiInput, &e.midiInputNumber, EditKind::MidiInput},
           {RowFormat::Number, &e.minimumLevel, EditKind::ClosedVolume}},
          "enclosure");
    EXPECT_EQ(editor->currentObject, &e);

    OrgLabel& l = *organ->Labels[1];
    Select(Label, 0, 1);
    check({{RowFormat::Name, &l.name, EditKind::ControlName},
           {RowFormat::YesNo, &l.displayed, EditKind::Flag},
           {RowFormat::None, nullptr, EditKind::FontHeader},
           {RowFormat::Number, &l.imageNum, EditKind::LabelImage},
           {RowFormat::Text, &l.imageFile, EditKind::PictureFile1},
           {RowFormat::YesNo, &l.fillBackground, EditKind::Flag},
           {RowFormat::Colour, &l.backgroundColour, EditKind::Colour},
           {RowFormat::Number, &l.padWidth, EditKind::PaddingWidth},
           {RowFormat::Number, &l.frameWidth, EditKind::FrameWidth},
           {RowFormat::Colour, &l.frameColour, EditKind::Colour},
           {RowFormat::ColumnRow, static_cast<OrgControl*>(&l), EditKind::LabelPosition},
           {RowFormat::FixedSize, static_cast<OrgControl*>(&l), EditKind::LabelSize}},
          "label");
    EXPECT_EQ(editor->currentObject, &l);

    OrgFile& o = *organ;
    Select(Organ, 0, 0);
    ASSERT_EQ(Rows(), 45);
    // A sample of the organ's 45 rows, checked at fixed indices.
    const std::pair<long, Expected> organRows[] = {
        {0, {RowFormat::Text, &o.ChurchName, EditKind::Text}},
        {6, {RowFormat::Text, &o.InfoFilename, EditKind::Text}},
        {7, {RowFormat::Number, &o.AmplitudeLevel, EditKind::Amplitude}},
        {8, {RowFormat::Setting, &o.VolumeAdjust, EditKind::OrganVolume}},
        {9, {RowFormat::ScreenSize, &o.DispScreenSizeHoriz, EditKind::ScreenSize}},
        {10, {RowFormat::ScreenSize, &o.DispScreenSizeVert, EditKind::ScreenSize}},
        {16, {RowFormat::Number, &o.DispExtraButtonRows, EditKind::ExtraButtonRows}},
        {17, {RowFormat::YesNo, &o.DispDrawstopColsOffset, EditKind::Flag}},
        {29, {RowFormat::YesNo, &o.DrawSmallDS, EditKind::Flag}},
        {37, {RowFormat::YesNo, &o.CombinationsStoreNonDisplayedDrawstops, EditKind::Flag}},
        {38, {RowFormat::Number, &o.DispConsoleBackgroundImageNum, EditKind::Backgrounds}},
        {42, {RowFormat::Number, &o.DispDrawstopInsetBackgroundImageNum, EditKind::Backgrounds}},
        {43, {RowFormat::OneBased, &o.DispButtonStyle, EditKind::ButtonStyle}},
        {44, {RowFormat::Text, &o.DispControlLabelFont, EditKind::FontName}},
    };
    for (const auto& [row, want] : organRows) {
        EXPECT_EQ(Record(row).format, want.format) << "organ row " << row;
        EXPECT_EQ(FieldAddress(Record(row).field), want.field) << "organ row " << row;
        EXPECT_EQ(Record(row).editKind, want.kind) << "organ row " << row;
    }
    // Folders and the organ name no current object.
    EXPECT_EQ(editor->currentObject, nullptr);
}

// The font header adds eight indented, grey-backed rows under itself while keeping the selection
// on the header. The open state belongs to the editor and carries over to the next item selected.
TEST_F(EditorRowsGui, TheFontHeaderOpensAndClosesItsRows)
{
    Select(Stop, 1, 0);
    const long header = 6;
    ASSERT_EQ(Text(header), "[+] Font...");
    auto activate = [this](long row) {
        editor->list->Select(row);
        wxListEvent event(wxEVT_LIST_ITEM_ACTIVATED, editor->list->GetId());
        event.m_itemIndex = row;
        event.SetEventObject(editor->list);
        editor->list->ProcessWindowEvent(event);
    };
    // Opening the font on the stop takes it from 19 to 27 rows.
    activate(header);
    EXPECT_TRUE(editor->fontRowsExpanded);
    EXPECT_EQ(Text(header), "[-] Font...");
    EXPECT_EQ(Rows(), 27);
    EXPECT_EQ(editor->SelectedRow(), header);
    for (long row = header + 1; row <= header + 8; ++row) {
        EXPECT_EQ(editor->list->GetItemBackgroundColour(row), wxColour(240, 240, 240)) << row;
        EXPECT_TRUE(Text(row).StartsWith(wxString(' ', 8))) << row;
    }
    EXPECT_EQ(Text(header + 1), wxString(' ', 8) + "name");
    EXPECT_EQ(Value(header + 1), "(default)");
    // The collective's drawstop rows: 19 with the font open.
    organ.Add(organ->CollAdd, "Coll");
    editor->BuildTree();
    // The font is still open from the stop, so the collective shows 19 rows; closing it gives 11.
    Select(AddCollective, 0, 0);
    EXPECT_EQ(Rows(), 19);
    activate(2);
    EXPECT_FALSE(editor->fontRowsExpanded);
    EXPECT_EQ(Rows(), 11);
    EXPECT_EQ(Text(2), "[+] Font...");
    EXPECT_EQ(editor->SelectedRow(), 2);
}

// Row 0 of the labels folder is read-only, so Modify is disabled until the editable font row is
// selected.
TEST_F(EditorRowsGui, ModifyIsOffForReadOnlyRows)
{
    Select(Labels, 0, 0);
    EXPECT_EQ(editor->SelectedRow(), 0);
    EXPECT_FALSE(editor->modifyButton->IsEnabled());
    SelectRow(1);
    EXPECT_TRUE(editor->modifyButton->IsEnabled());
}

// Clearing the rows resets the volume row to -1, so the refresh calls that follow have no row to
// write.
TEST_F(EditorRowsGui, ClearingTheRowsEndsTheVolumeRow)
{
    Select(Organ, 0, 0);
    EXPECT_EQ(editor->volumeRow, 8);
    organ->VolumeAdjust = 150;
    editor->RefreshVolumeRow();
    EXPECT_EQ(Value(8), "150");
    editor->ClearRows();
    EXPECT_EQ(Rows(), 0);
    EXPECT_EQ(editor->volumeRow, -1);
    // Nothing to refresh on an empty list.
    editor->RefreshVolumeRow();
    editor->RefreshAllValues();
    EXPECT_EQ(Rows(), 0);
}

} // namespace

namespace {

using namespace editor_test;
using namespace DispoItem;

TEST_F(EditorRowsGui, ModifyRunsTheKindsPromptAndShowsTheNewValue)
{
    std::vector<int> prompted;
    // The manual's volume prompt answers 77; the background prompt changes
    // two members, so every row is written anew.
    EditorTables().modify[EditKind::ManualVolume] = [&prompted](DispoEd&, DispoRowData& row) {
        prompted.push_back(row.editKind);
        return WriteFieldNumber(row.field, 77);
    };
    // This prompt changes two organ members, so the neighbouring row 39 must show its new value
    // too.
    EditorTables().modify[EditKind::Backgrounds] = [this, &prompted](DispoEd&, DispoRowData& row) {
        prompted.push_back(row.editKind);
        organ->DispConsoleBackgroundImageNum = 5;
        organ->DispDrawstopBackgroundImageNum = 6;
        return true;
    };
    // A declined prompt returns false, so nothing is written and the save timer stays off.
    EditorTables().modify[EditKind::ControlName] = [&prompted](DispoEd&, DispoRowData& row) {
        prompted.push_back(row.editKind);
        return false;
    };

    Select(Manual, 0, 1);
    SelectRow(2);
    Press(editor->modifyButton);
    EXPECT_EQ(organ->Manuals[1].volume, 77);
    EXPECT_EQ(Value(2), "77");
    EXPECT_TRUE(editor->autoSaveTimer.IsRunning());

    Select(Organ, 0, 0);
    SelectRow(38);
    Press(editor->modifyButton);
    EXPECT_EQ(Value(38), "5");
    EXPECT_EQ(Value(39), "6");

    // Activating a tree item runs its name row's prompt; a declined prompt
    // changes nothing.
    editor->autoSaveTimer.Stop();
    Select(Stop, 1, 0);
    // Activating a tree item selects its name row (row 4 for a stop) and runs that row's prompt.
    wxTreeEvent activated(wxEVT_TREE_ITEM_ACTIVATED, editor->tree, editor->tree->GetSelection());
    editor->tree->ProcessWindowEvent(activated);
    EXPECT_EQ(editor->SelectedRow(), 4);
    EXPECT_FALSE(editor->autoSaveTimer.IsRunning());
    EXPECT_EQ(prompted, (std::vector<int>{EditKind::ManualVolume, EditKind::Backgrounds,
                                          EditKind::ControlName}));
}

// The values column takes the list's client width left over after column 0. When the window is too
// narrow, column 1 keeps 10 pixels and column 0 shrinks to what remains, but never below 1.
TEST_F(EditorRowsGui, ResizingKeepsTheValuesColumnInSight)
{
    editor->list->SetColumnWidth(0, 200);
    editor->SetSize(600, DispoEd::DefaultHeight);
    EXPECT_EQ(editor->list->GetColumnWidth(0), 200);
    EXPECT_EQ(editor->list->GetColumnWidth(1), editor->list->GetClientSize().x - 200);
    editor->SetSize(150, DispoEd::DefaultHeight);
    const int width = editor->list->GetClientSize().x;
    ASSERT_LT(width, 210);
    EXPECT_EQ(editor->list->GetColumnWidth(1), 10);
    EXPECT_EQ(editor->list->GetColumnWidth(0), std::max(width - 10, 1) < 10 ? 1 : width - 10);
}

} // namespace
