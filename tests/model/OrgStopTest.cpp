// Stops: sounding the pipes of held keys, the key path's pipe mapping, links
// and collective masks, structure changes with pipe references, the sections,
// the sample file sizes and the note names.
#include "KeyPathTestSupport.h"
#include "ModelTestDoubles.h"

#include "foundation/DispKeyTable.h"
#include "foundation/OrgIniFile.h"
#include "foundation/OrgIniValues.h"
#include "model/ControlDialogRunner.h"
#include "support/ScriptedPrompt.h"
#include "support/StopRecordSupport.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <wx/ffile.h>
#include <wx/filename.h>

using namespace key_doubles;

namespace {

using OrgStopSound = KeyPathTest;

TEST_F(OrgStopSound, DrawingStartsExactlyThePipesOfSoundingKeys)
{
    OrgStop& stop = AddStop(1, 61);
    AddCoupler(2, 1, 0).SetState(true);
    Press(1, 40);
    Press(2, 50); // sounds on manual I through the coupler
    stop.SetState(true);
    EXPECT_EQ(engine.Calls(), (std::vector<PipeCall>{{&stop, 4, 64}, {&stop, 14, 64}}));
    engine.ClearCalls();
    stop.SetState(false);
    // Retracting the stop sends velocity 0 to the same pipes. Started equals Released shows that
    // each start got its release.
    EXPECT_EQ(engine.Calls(), (std::vector<PipeCall>{{&stop, 4, 0}, {&stop, 14, 0}}));
    EXPECT_EQ(engine.Started(), engine.Released());
}

// A stop with one logical pipe sounds pipe 0 when drawn, without any key held. Retracting it
// releases that pipe and clears its sounding mark.
TEST_F(OrgStopSound, SinglePipeSoundsWithoutAKey)
{
    OrgStop& stop = AddStop(1, 1);
    stop.SetState(true);
    EXPECT_EQ(engine.Calls(), (std::vector<PipeCall>{{&stop, 0, 64}}));
    stop.SetState(false);
    EXPECT_EQ(engine.Calls().back(), (PipeCall{&stop, 0, 0}));
    EXPECT_EQ(stop.soundingMark[0], 0);
}

// Without StateLoaded, drawing only sets StateSounding, and PlayKeyPipe(6, 64) reports true while
// the engine sees no call at all.
TEST_F(OrgStopSound, UnloadedStopChangesOnlyItsSoundingBit)
{
    OrgStop& stop = AddStop(1, 61);
    stop.state &= ~OrgDrawstop::StateLoaded;
    Press(1, 40);
    stop.SetState(true);
    EXPECT_TRUE(stop.state & OrgDrawstop::StateSounding);
    Press(1, 41);
    EXPECT_TRUE(stop.PlayKeyPipe(6, 64));
    stop.SetState(false);
    EXPECT_TRUE(engine.Calls().empty());
}

// Among the two stops, a's links 5 and -1 name no stop and are passed over, while b's link back to
// a does not switch a a second time. SetState returns false when the state changed and true when
// the stop was already in the requested state. Each switched stop posts one redraw.
TEST_F(OrgStopSound, LinkedStopsSwitchOnceAndAStopAlreadyOnTouchesNothing)
{
    OrgStop& a = AddStop(1, 61, "a");
    OrgStop& b = AddStop(1, 61, "b");
    a.links = {1, 5, -1};
    b.links = {0};
    Press(1, 40);
    EXPECT_FALSE(a.SetState(true));
    EXPECT_TRUE(b.IsOnBit());
    EXPECT_EQ(engine.Calls(), (std::vector<PipeCall>{{&a, 4, 64}, {&b, 4, 64}}));
    EXPECT_EQ(sink.posted.size(), 2u);

    engine.ClearCalls();
    sink.posted.clear();
    b.state &= ~OrgDrawstop::StateOn; // b off, a on: drawing a again must not reach b
    // a is already on, so SetState returns true without following its links, starting pipes or
    // posting redraws.
    EXPECT_TRUE(a.SetState(true));
    EXPECT_FALSE(b.IsOnBit());
    EXPECT_TRUE(engine.Calls().empty());
    EXPECT_TRUE(sink.posted.empty());
}

// With 65 single-pipe stops, position 2 has a mask bit and position 64 lies past the 64 bits of a
// mask, as does a stop missing from the manual's list. Where a bit exists, add forces the stop on,
// subtract forces it off, and subtract wins when both are set. Without a bit, the drawn state
// alone decides. IsOn and ResolveSounding(drawn) must agree in every case.
TEST_F(OrgStopSound, CollectiveMasks)
{
    struct Case {
        int position; // -1: not in its manual's list
        bool drawn, add, sub, on;
    };
    const Case cases[] = {
        {2, false, true, false, true}, {2, true, false, true, false}, {2, true, true, true, false},
        {2, true, false, false, true}, {64, false, true, false, false}, {64, true, false, true, true},
        {-1, true, false, true, true}, {-1, false, true, false, false},
    };
    for (int i = 0; i < 65; ++i)
        AddStop(1, 1);
    OrgStop outside;
    outside.manualIndex = 1;
    for (const Case& c : cases) {
        OrgStop& stop = c.position < 0 ? outside : *Man(1).stops[static_cast<size_t>(c.position)];
        stop.state = static_cast<uint8_t>(c.drawn ? OrgDrawstop::StateOn : 0);
        // Every bit is set, so any stop that has a bit is covered by the mask.
        organ->CollStopAdd[1] = c.add ? ~uint64_t(0) : 0;
        organ->CollStopSub[1] = c.sub ? ~uint64_t(0) : 0;
        EXPECT_EQ(stop.IsOn(), c.on) << c.position << c.drawn << c.add << c.sub;
        EXPECT_EQ(stop.ResolveSounding(c.drawn), c.on) << c.position << c.drawn << c.add << c.sub;
    }
}

// Subtract bit 0 makes IsOn report false, yet SetState still starts pipe 4: drawing sounds the
// pipes from the drawn state without consulting the masks.
TEST_F(OrgStopSound, SetStateIgnoresTheSubtractMask)
{
    OrgStop& stop = AddStop(1, 61);
    organ->CollStopSub[1] = 1;
    Press(1, 40);
    stop.SetState(true);
    EXPECT_FALSE(stop.IsOn());
    EXPECT_EQ(engine.Calls(), (std::vector<PipeCall>{{&stop, 4, 64}}));
}

// A stop whose first accessible pipe is pipe 3 and whose first key is key 2
// (both counted from 1): key index k plays pipe index k + 1, and only the
// NumberOfAccessiblePipes pipes from index 2 on are reachable.
TEST_F(OrgStopSound, FirstAccessiblePipeAboveOneShiftsTheMapping)
{
    OrgStop& stop = AddStop(1, 8);
    stop.FirstAccessiblePipeLogicalPipeNumber = 3;
    stop.FirstAccessiblePipeLogicalKeyNumber = 2;
    stop.NumberOfAccessiblePipes = 4;
    for (int note : {36, 37, 40, 41})
        Press(1, note);
    // Key 36 (index 0) lies below the first key and key 41 maps to pipe 6, past pipes 2..5, so
    // only keys 37 and 40 sound.
    stop.SetState(true);
    const std::vector<PipeCall> drawn{{&stop, 2, 64}, {&stop, 5, 64}};
    EXPECT_EQ(engine.Calls(), drawn);
    for (int note : {36, 37, 40, 41})
        Release(1, note);
    engine.ClearCalls();
    for (int note : {36, 37, 40, 41})
        Press(1, note);
    // With the stop already drawn, key presses start the pipes at velocity 100 instead of the 64
    // used when drawing.
    EXPECT_EQ(engine.Calls(), (std::vector<PipeCall>{{&stop, 2, 100}, {&stop, 5, 100}}));
    // Under this mapping pipe 2 belongs to key index 1 (note 37), so its name is C#.
    EXPECT_EQ(stop.GetPipeNoteName(2), "C#");
    EXPECT_EQ(stop.PlayKeyPipe(1, 64), true); // below the reachable pipes: nothing
    EXPECT_EQ(stop.PlayKeyPipe(6, 64), true); // beyond them: nothing
    EXPECT_EQ(engine.Calls().size(), 2u);
}

// Only three sample and sounding entries exist for ten pipes, and entry 2 points past the sample
// table. That leaves pipes 0 and 1 as the only ones started, and no entry beyond the lists is
// read.
TEST_F(OrgStopSound, ListsShorterThanThePipeCountAreNotReadBeyondTheirEnd)
{
    OrgStop& stop = AddStop(1, 10);
    stop.sampleIndex.resize(3);
    stop.soundingMark.resize(3);
    stop.sampleIndex[2] = 999; // beyond the organ's sample table
    for (int note = 36; note < 46; ++note)
        Press(1, note);
    stop.SetState(true);
    EXPECT_EQ(engine.Calls(), (std::vector<PipeCall>{{&stop, 0, 64}, {&stop, 1, 64}}));
    stop.SetState(false);
    EXPECT_EQ(engine.Started(), engine.Released());
}

// The recording runner stores the manual and position it is asked for. Only the stop at position 1
// of manual 2 reaches it: a stop missing from its manual's list opens nothing, and a coupler has
// no intonation entry.
TEST_F(OrgStopSound, EditIntonationOpensTheDialogForItsPosition)
{
    struct Dialogs : ControlDialogRunner {
        void RunStopIntonation(wxWindow*, int manual, int position) override
        {
            shown.push_back({manual, position});
        }
        std::vector<std::pair<int, int>> shown;
    } dialogs;
    // The runner is installed globally and reset below, so later tests do not reach this local
    // object.
    SetControlDialogRunner(&dialogs);
    AddStop(2, 1);
    OrgStop& second = AddStop(2, 1);
    second.OnMenuCommand(OrgDispControl::MenuIntonation);
    OrgStop loose;
    loose.manualIndex = 2;
    loose.EditIntonation();
    OrgCoupler& coupler = AddCoupler(2, 1, 0);
    coupler.OnMenuCommand(OrgDispControl::MenuIntonation);
    SetControlDialogRunner(nullptr);
    EXPECT_EQ(dialogs.shown, (std::vector<std::pair<int, int>>{{2, 1}}));
}

// Each case holds a structure-change code, its two references, a stop's manual, links and pipe
// strings, and the manual, links and pipe strings expected afterwards.
struct RefCase {
    uint32_t code;
    StructureRef first, second;
    int stopManual;
    std::vector<int16_t> links;
    std::vector<const char*> pipes;
    int expManual;
    std::vector<int16_t> expLinks;
    std::vector<const char*> expPipes;
};

// Builds a reference from a 0-based index and an optional division, which is the manual here.
StructureRef Ref(int index, int division = 0)
{
    StructureRef r;
    r.index = index;
    r.division = division;
    return r;
}

TEST(OrgStopStructure, RenumbersManualsReferencesAndLinks)
{
    // Pipe references are 1-based ("REF:manual:stop:pipe") while Ref indices are 0-based.
    // Exchanging manuals 1 and 2 moves the stop to manual 2 and rewrites "REF:2:1:1" in
    // zero-padded form. File paths and the unreadable "REF:x" stay as they are, and a stop on
    // manual 3 is left alone.
    const RefCase cases[] = {
        // manuals 1 and 2 exchanged
        {SC_ManualMoved, Ref(1), Ref(2), 1, {}, {"REF:001:004:010", "pipes/a.wav", "REF:2:1:1", "REF:x"},
         2, {}, {"REF:002:004:010", "pipes/a.wav", "REF:001:001:001", "REF:x"}},
        {SC_ManualMoved, Ref(1), Ref(2), 3, {}, {"REF:003:004:010"}, 3, {}, {"REF:003:004:010"}},
        // stop 3 (index) of manual 2 deleted
        {SC_StopDeleted, Ref(3, 2), Ref(0), 2, {3, 4, 5, 1}, {"REF:002:005:001", "REF:002:004:001", "REF:002:003:001", "REF:001:009:001"},
         2, {3, 4, 1}, {"REF:002:004:001", "REF:002:004:001", "REF:002:003:001", "REF:001:009:001"}},
        {SC_StopDeleted, Ref(3, 2), Ref(0), 1, {3, 4, 5}, {}, 1, {3, 4, 5}, {}},
        // within one manual: stops 1 and 4 (indices) exchanged
        {SC_StopMoved, Ref(1, 2), Ref(4, 2), 2, {1, 4, 0}, {"REF:002:002:007", "REF:002:005:007", "REF:002:003:007", "REF:003:002:007"},
         2, {4, 1, 0}, {"REF:002:005:007", "REF:002:002:007", "REF:002:003:007", "REF:003:002:007"}},
        // across manuals: stop index 1 of manual 2 to position 0 of manual 3
        {SC_StopMoved, Ref(1, 2), Ref(0, 3), 2, {0, 1, 2}, {"REF:002:002:007", "REF:002:003:007", "REF:003:001:007", "REF:002:001:007"},
         2, {0, 1}, {"REF:003:001:007", "REF:002:002:007", "REF:003:002:007", "REF:002:001:007"}},
        {SC_StopMoved, Ref(1, 2), Ref(0, 3), 3, {0, 1, 2}, {}, 3, {1, 2, 3}, {}},
    };
    // When index 3 of manual 2 is deleted, links of a manual-2 stop drop 3 and shift 4 and 5 down,
    // and "REF:002:005" becomes 004; a manual-1 stop keeps its links. A move across manuals takes
    // index 1 of manual 2 to position 0 of manual 3: manual-2 links {0,1,2} become {0,1}, manual-3
    // links become {1,2,3}, "REF:002:002" becomes "REF:003:001" and "REF:003:001" becomes
    // "REF:003:002".
    for (const RefCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "code " << c.code << " stop of manual " << c.stopManual);
        OrgStop stop;
        stop.manualIndex = static_cast<int16_t>(c.stopManual);
        stop.links = c.links;
        SetPipeCount(stop, static_cast<int>(c.pipes.size()));
        for (size_t i = 0; i < c.pipes.size(); ++i)
            stop.Pipe[i] = c.pipes[i];
        // Every change code here makes OnStructureChange return 1.
        EXPECT_EQ(stop.OnStructureChange(c.code, &c.first, &c.second, nullptr), 1);
        EXPECT_EQ(stop.manualIndex, c.expManual);
        EXPECT_EQ(stop.links, c.expLinks);
        for (size_t i = 0; i < c.expPipes.size(); ++i)
            EXPECT_EQ(stop.Pipe[i], c.expPipes[i]) << i;
    }
}

// Groups are 1-based and the references are 0-based indices. Deleting index 2 turns group 4 into 3
// and leaves groups 2 and 3 unchanged. Exchanging indices 0 and 2 swaps groups 1 and 3 and leaves
// group 2 alone.
TEST(OrgStopStructure, WindchestGroupCodes)
{
    struct Case {
        uint32_t code;
        int a, b, group, expected;
    };
    const Case cases[] = {
        {SC_WindchestDeleted, 2, 0, 2, 2}, {SC_WindchestDeleted, 2, 0, 4, 3},
        {SC_WindchestDeleted, 2, 0, 3, 3}, {SC_WindchestMoved, 0, 2, 1, 3},
        {SC_WindchestMoved, 0, 2, 3, 1},   {SC_WindchestMoved, 0, 2, 2, 2},
    };
    for (const Case& c : cases) {
        OrgStop stop;
        stop.WindchestGroup = static_cast<int16_t>(c.group);
        const StructureRef first = Ref(c.a);
        const StructureRef second = Ref(c.b);
        stop.OnStructureChange(c.code, &first, &second, nullptr);
        EXPECT_EQ(stop.WindchestGroup, c.expected) << c.code << " " << c.group;
    }
}

TEST_F(OrgStopSound, WindchestQueryNamesManualAndStop)
{
    OrgStop& stop = AddStop(1, 1, "Open_Diapason|8'");
    stop.WindchestGroup = 2;
    Man(1).name = "Great";
    wxString names;
    const StructureRef group = Ref(1);
    // Index 1 is group 2, the stop's own group, so the query appends a new line with the manual
    // name, "->" and the displayed stop name. The second query names group 1 and appends nothing.
    stop.OnStructureChange(SC_WindchestDeleteQuery, &group, nullptr, &names);
    const StructureRef other = Ref(0);
    stop.OnStructureChange(SC_WindchestDeleteQuery, &other, nullptr, &names);
    EXPECT_EQ(names, "\nGreat->Open Diapason 8'");
}

TEST(OrgStopNames, PipeNoteNames)
{
    OrgStop stop;
    stop.FirstAccessiblePipeLogicalKeyNumber = 13;
    // Natural notes are padded to two characters with a trailing space. Pipe 0 with first key 13
    // names C, and pipe 12 wraps back to C.
    EXPECT_EQ(stop.GetPipeNoteName(0), "C ");
    EXPECT_EQ(stop.GetPipeNoteName(1), "C#");
    EXPECT_EQ(stop.GetPipeNoteName(11), "B ");
    EXPECT_EQ(stop.GetPipeNoteName(12), "C ");
    stop.FirstAccessiblePipeLogicalKeyNumber = 1;
    EXPECT_EQ(stop.GetPipeNoteName(4), "E ");
}

// The total comes to 100 (the lower-case, backslash path still finds C.wav), 10 (C.wav in the
// pipe's "rel" short-release directory), 1000 (D.wav) and 7 (its long release), which is 1117. The
// missing mid release, the REF pipe with its release and the missing pipe each add 0.
TEST_F(OrgStopSound, SampleFilesSizeCountsFilesThatExist)
{
    TempDir dir;
    auto write = [&](const wxString& relative, size_t bytes) {
        const wxString path = dir.Path() + "/" + relative;
        wxFileName::Mkdir(wxFileName(path).GetPath(), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
        wxFFile file(path, "wb");
        const std::string data(bytes, 'x');
        file.Write(data.data(), data.size());
    };
    write("Pipes/Open/C.wav", 100);
    write("Pipes/Open/rel/C.wav", 10);
    write("Pipes/Open/D.wav", 1000);
    write("Pipes/Open/Dlong.wav", 7);
    // Sample paths are resolved from the directory of this disposition path.
    organ->DispositionPath = dir.Path() + "/organ.disp";
    OrgStop stop;
    SetPipeCount(stop, 4);
    stop.Pipe = {"pipes\\open\\c.wav", "Pipes/Open/D.wav", "REF:001:001:001", "Pipes/missing.wav"};
    stop.ShortRelDir = "rel";
    stop.LongRelFile[1] = "Pipes/Open/Dlong.wav";
    stop.MidRelFile[1] = "Pipes/Open/nothing.wav";
    stop.ShortRelFile[2] = "Pipes/Open/D.wav"; // a reference counts nothing at all
    EXPECT_EQ(stop.GetSampleFilesSize(), 100u + 10u + 1000u + 7u);
}

// The definition and user-settings sections in both key forms.
class OrgStopSection : public OrganTest, public ::testing::WithParamInterface<int> {
protected:
    // The parameter picks the key form: 0 gives the long section name "Stop007" and 1 the short
    // "Stp7", both for stop number 7.
    void SetUp() override
    {
        OrganTest::SetUp();
        DispKeyMode = GetParam();
        organ->NumberOfWindchestGroups = 2;
        organ->DispDrawstopCols = 8;
    }
    wxString Section() const { return GetParam() == 0 ? "Stop007" : "Stp7"; }
};

INSTANTIATE_TEST_SUITE_P(BothForms, OrgStopSection, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param == 0 ? "Long" : "Short"; });

// Reading a definition resizes the run-time lists to the three logical pipes, whatever they held
// before: sample indices become -1, sounding marks 0, and there are three voice slots.
TEST_P(OrgStopSection, RoundTripSizesTheRunTimeListsWithoutSamples)
{
    OrgStop stop;
    stop.number = 7;
    stop.name = "Principal";
    SetPipeCount(stop, 3);
    stop.NumberOfAccessiblePipes = 3;
    stop.Pipe = {"a.wav", "b.wav", "REF:001:002:003"};
    stop.midiKey = 20;
    stop.midiType = 0x90;
    OrgIniFile file;
    OrgIniValues writer;
    writer.file = &file;
    stop.WriteDefinition(writer, Section());

    OrgIniValues reader;
    reader.file = &file;
    OrgStop again;
    again.sampleIndex = {5};
    again.ReadDefinition(reader, Section());
    EXPECT_TRUE(reader.errorText.empty());
    EXPECT_EQ(again.NumberOfLogicalPipes, 3);
    EXPECT_EQ(again.Pipe[2], "REF:001:002:003");
    EXPECT_EQ(again.name, "Principal");
    EXPECT_EQ(again.midiKey, 20);
    EXPECT_EQ(again.number, 7);
    EXPECT_EQ(again.sampleIndex, (std::vector<int32_t>{-1, -1, -1}));
    EXPECT_EQ(again.soundingMark, (std::vector<int16_t>{0, 0, 0}));
    EXPECT_EQ(again.voiceSlot.size(), 3u);
}

// With only the name key present, the read fails and reports an error that the queued Cancel
// answers. The stop keeps an empty name and its old sample indices.
TEST_P(OrgStopSection, ADefinitionErrorLeavesTheDrawstopKeysUnread)
{
    OrgIniFile file;
    file.SetValue(Section(), DispKey(DK_Name), "Principal");
    OrgIniValues reader;
    reader.file = &file;
    TestPrompt().Answer({wxCANCEL});
    OrgStop stop;
    stop.sampleIndex = {4, 4};
    stop.ReadDefinition(reader, Section());
    EXPECT_FALSE(reader.errorText.empty());
    EXPECT_TRUE(stop.name.empty());
    EXPECT_EQ(stop.sampleIndex, (std::vector<int32_t>{4, 4}));
}

// Written without a base, the user settings go into the definition's own section, so the file
// holds exactly one section.
TEST_P(OrgStopSection, SettingsGoIntoOneSection)
{
    OrgStop stop;
    stop.number = 7;
    SetPipeCount(stop, 1);
    stop.StopVolume = 150;
    stop.midiKey = 30;
    OrgIniFile file;
    OrgIniValues writer;
    writer.file = &file;
    stop.WriteSettings(writer, false);
    EXPECT_EQ(file.GetSectionCount(), 1);
    EXPECT_EQ(file.GetValue(Section(), DispKey(DK_StopVolume)), "150");
    EXPECT_EQ(file.GetValue(Section(), DispKey(DK_StopControlMIDIKeyNumber)), "30");
}

} // namespace
