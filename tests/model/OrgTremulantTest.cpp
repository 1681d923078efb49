/*
 * Checks the tremulant's section reading and writing in both key forms, the clamping and reporting
 * of its values, and user settings written against a base file. Also covers switching through
 * links and the collective add/subtract masks, link renumbering on structure changes, the context
 * menu and settings dialog, MIDI controllers that set period and depths, and the constructed
 * defaults and copies. The fixtures point the global theOrgan at their own organ in SetUp and
 * clear it in TearDown, because masks and links are looked up through it. Reports are counted from
 * the prompts recorded by TestPrompt.
 */
#include "ModelTestDoubles.h"

#include "foundation/DispKeyTable.h"
#include "files/OrgFile.h"
#include "foundation/OrgIniFile.h"
#include "foundation/OrgIniValues.h"
#include "model/OrgTremulant.h"
#include "support/TestGui.h"
#include "support/ScriptedPrompt.h"

#include <gtest/gtest.h>
#include <wx/msgdlg.h>

#include <memory>
#include <vector>

namespace {

using namespace model_doubles;

// The twenty parameter keys in definition order with a member accessor each.
struct Param {
    // The key id of the parameter, followed by accessors that read or write the matching member as
    // an int.
    int row;
    int (*get)(const OrgTremulant&);
    void (*set)(OrgTremulant&, int);
};

// Pastes DK_ onto the member name for the key id, and casts through decltype so members narrower
// than int can be set.
#define TREM_PARAM(member)                                                                   \
    Param{DK_##member, [](const OrgTremulant& t) { return static_cast<int>(t.member); },     \
          [](OrgTremulant& t, int v) { t.member = static_cast<decltype(t.member)>(v); }}

// The first four entries must stay the four required keys, because one test skips exactly
// params[0..3]. The order must also match busyValues index by index.
const Param params[] = {
    TREM_PARAM(Period),       TREM_PARAM(StartRate),    TREM_PARAM(StopRate),
    TREM_PARAM(AmpModDepth),  TREM_PARAM(TuneModDepth), TREM_PARAM(PeriodMidiCtrl),
    TREM_PARAM(AmpMidiCtrl),  TREM_PARAM(TuneMidiCtrl), TREM_PARAM(PeriodMidiChannel),
    TREM_PARAM(AmpMidiChannel), TREM_PARAM(TuneMidiChannel), TREM_PARAM(PeriodMin),
    TREM_PARAM(AmpMin),       TREM_PARAM(TuneMin),      TREM_PARAM(PeriodMax),
    TREM_PARAM(AmpMax),       TREM_PARAM(TuneMax),      TREM_PARAM(HCtrl),
    TREM_PARAM(HOn),          TREM_PARAM(HOff),
};

// Values off every default, inside the ranges a definition accepts.
const int busyValues[20] = {321, 7, 9, 55, 42, 3, 4, 5, 6, 7, 8, 10, 11, 12, 100, 101, 102,
                            4223, 90, 270};

// The parameter picks the long or short key form for every DispKey call.
class TremulantSectionTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        DispKeyMode = GetParam();
        theOrgan = &organ;
        values.file = &ini;
        organ.DispDrawstopCols = 4;
        // The drawstop keys every tremulant section carries (position, name).
        OrgTremulant plain;
        plain.name = "Tremulant";
        OrgIniValues writer;
        writer.file = &ini;
        plain.WriteDefinition(writer, Section());
        for (const Param& p : params)
            ini.DeleteKey(Section(), DispKey(p.row));
        // Eight No answers are queued for report prompts, more than any single read below raises.
        TestPrompt().Answer({wxNO, wxNO, wxNO, wxNO, wxNO, wxNO, wxNO, wxNO});
    }
    void TearDown() override { theOrgan = nullptr; }

    wxString Section() const { return DispKey(DK_TremulantN, 1); }

    void Set(int row, const wxString& value) { ini.SetValue(Section(), DispKey(row), value); }

    // The four required keys at ordinary values.
    void SetRequired()
    {
        Set(DK_Period, "200");
        Set(DK_StartRate, "5");
        Set(DK_StopRate, "5");
        Set(DK_AmpModDepth, "10");
    }

    // Each call reads into a fresh tremulant, so no value carries over from an earlier read.
    OrgTremulant Read()
    {
        OrgTremulant tremulant;
        tremulant.ReadDefinition(values, Section());
        return tremulant;
    }

    size_t Reports() const { return TestPrompt().asked.size(); }

    OrgFile organ;
    OrgIniFile ini;
    OrgIniValues values;
};

// With none of the four required keys present, each one is reported, Period takes 150, and the
// rates and depth take 1. The three range tops read as 127.
TEST_P(TremulantSectionTest, MissingRequiredKeysAreReportedAndTakeTheirFloor)
{
    OrgTremulant tremulant = Read();
    EXPECT_EQ(Reports(), 4u);
    EXPECT_EQ(tremulant.Period, 150);
    EXPECT_EQ(tremulant.StartRate, 1);
    EXPECT_EQ(tremulant.StopRate, 1);
    EXPECT_EQ(tremulant.AmpModDepth, 1);
    EXPECT_EQ(tremulant.PeriodMax, 127);
    EXPECT_EQ(tremulant.AmpMax, 127);
    EXPECT_EQ(tremulant.TuneMax, 127);
}

TEST_P(TremulantSectionTest, PeriodIsKeptWithin150To500)
{
    struct Case {
        const char* period;
        int want;
        size_t reports;
    } cases[] = {{"20", 150, 1}, {"1000", 500, 0}, {"120", 150, 0}, {"333", 333, 0},
                 {"441001", 150, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.period);
        // Clearing the recorded prompts makes Reports count only this case's read.
        TestPrompt().asked.clear();
        SetRequired();
        Set(DK_Period, c.period);
        EXPECT_EQ(Read().Period, c.want);
        EXPECT_EQ(Reports(), c.reports);
    }
}

// A top of -1 and a missing top both read as 127, while an explicit 5 is kept, all without a
// report.
TEST_P(TremulantSectionTest, RangeTopMinusOneOrMissingMeans127)
{
    SetRequired();
    Set(DK_PeriodMax, "-1");
    Set(DK_AmpMax, "5");
    OrgTremulant tremulant = Read();
    EXPECT_EQ(Reports(), 0u);
    EXPECT_EQ(tremulant.PeriodMax, 127);
    EXPECT_EQ(tremulant.AmpMax, 5);
    EXPECT_EQ(tremulant.TuneMax, 127);
}

// A constructed tremulant with Period 200 writes only the four required keys, the other three at
// their defaults 5, 5 and 1.
TEST_P(TremulantSectionTest, ConstructedValuesWriteOnlyTheFourRequiredKeys)
{
    OrgTremulant tremulant;
    tremulant.Period = 200;
    OrgIniFile out;
    OrgIniValues writer;
    writer.file = &out;
    tremulant.WriteDefinition(writer, "T");
    EXPECT_EQ(out.GetValue("T", DispKey(DK_Period)), "200");
    EXPECT_EQ(out.GetValue("T", DispKey(DK_StartRate)), "5");
    EXPECT_EQ(out.GetValue("T", DispKey(DK_StopRate)), "5");
    EXPECT_EQ(out.GetValue("T", DispKey(DK_AmpModDepth)), "1");
    for (size_t i = 4; i < std::size(params); ++i)
        EXPECT_FALSE(out.HasKey("T", DispKey(params[i].row))) << DispKey(params[i].row);
}

TEST_P(TremulantSectionTest, EveryParameterRoundTrips)
{
    OrgTremulant source;
    source.name = "Trem";
    for (size_t i = 0; i < std::size(params); ++i)
        params[i].set(source, busyValues[i]);
    OrgIniValues writer;
    writer.file = &ini;
    source.WriteDefinition(writer, Section());
    for (const Param& p : params)
        EXPECT_TRUE(ini.HasKey(Section(), DispKey(p.row))) << DispKey(p.row);

    OrgTremulant copy = Read();
    EXPECT_EQ(Reports(), 0u);
    EXPECT_EQ(copy.name, "Trem");
    for (size_t i = 0; i < std::size(params); ++i)
        EXPECT_EQ(params[i].get(copy), busyValues[i]) << DispKey(params[i].row);
}

// Against a base file holding the same values, only StopRate, changed to 33, is written, and it
// goes into a section named with a leading underscore.
TEST_P(TremulantSectionTest, SettingsOverABaseLeaveOutEqualValues)
{
    OrgTremulant tremulant;
    tremulant.number = 1;
    for (size_t i = 0; i < std::size(params); ++i)
        params[i].set(tremulant, busyValues[i]);
    OrgIniFile base;
    for (size_t i = 0; i < std::size(params); ++i)
        base.SetValue(Section(), DispKey(params[i].row), wxString::Format("%d", busyValues[i]));
    // This is the only value that differs from the base.
    tremulant.StopRate = 33;

    OrgIniFile out;
    OrgIniValues writer;
    writer.file = &out;
    writer.baseFile = &base;
    tremulant.WriteSettings(writer, true, Section());
    const wxString user = "_" + Section();
    EXPECT_EQ(out.GetValue(user, DispKey(DK_StopRate)), "33");
    for (const Param& p : params)
        if (p.row != DK_StopRate) {
            EXPECT_FALSE(out.HasKey(user, DispKey(p.row))) << DispKey(p.row);
        }

    // Without a base every parameter is written into the section itself.
    OrgIniFile plain;
    OrgIniValues plainWriter;
    plainWriter.file = &plain;
    tremulant.WriteSettings(plainWriter, false, Section());
    for (const Param& p : params)
        EXPECT_TRUE(plain.HasKey(Section(), DispKey(p.row))) << DispKey(p.row);
}

INSTANTIATE_TEST_SUITE_P(BothKeyForms, TremulantSectionTest, ::testing::Values(0, 1));

// An organ with `count` tremulants named "T0", "T1", ...
class TremulantOrganTest : public ::testing::Test {
protected:
    void SetUp() override { theOrgan = &organ; }
    void TearDown() override { theOrgan = nullptr; }

    // Sets the organ's count and appends that many owned tremulants named T0, T1 and so on.
    void MakeTremulants(int count)
    {
        organ.NumberOfTremulants = static_cast<int16_t>(count);
        for (int i = 0; i < count; ++i) {
            organ.Tremulants.push_back(std::make_unique<OrgTremulant>());
            organ.Tremulants.back()->name = wxString::Format("T%d", i);
        }
    }
    OrgTremulant& T(int i) { return *organ.Tremulants[static_cast<size_t>(i)]; }

    OrgFile organ;
    RecordingRedrawSink redraws;
};

// Drawing T0 also switches its linked T1, which is redrawn before T0. The call returns false
// because the state changed; drawing T0 again returns true and posts no redraw.
TEST_F(TremulantOrganTest, LinkedTremulantsSwitchFirst)
{
    MakeTremulants(3);
    T(0).links = {1};
    EXPECT_FALSE(T(0).SetState(true));
    EXPECT_TRUE(T(0).IsOnBit());
    EXPECT_TRUE(T(1).IsOnBit());
    EXPECT_FALSE(T(2).IsOnBit());
    EXPECT_TRUE(T(0).state & OrgDrawstop::StateSounding);
    EXPECT_EQ(redraws.Names(), (std::vector<std::string>{"T1", "T0"}));

    redraws.posted.clear();
    EXPECT_TRUE(T(0).SetState(true));
    EXPECT_TRUE(redraws.posted.empty());
}

// Links that lead back to a tremulant being switched, or that name none, end.
TEST_F(TremulantOrganTest, CyclesSelfLinksAndStrayLinksEnd)
{
    // Self links, the stray 7 and -1 are passed over, and the cycle 0→1→2→1 still ends. Redraws
    // come deepest first (T2, T1, T0). Retracting T2 then spreads back through its link to T1 and
    // on to T0.
    MakeTremulants(3);
    T(0).links = {1, 0, 7, -1};
    T(1).links = {0, 2};
    T(2).links = {2, 1};
    T(0).SetState(true);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(T(i).IsOnBit()) << i;
    EXPECT_EQ(redraws.Names(), (std::vector<std::string>{"T2", "T1", "T0"}));
    T(2).SetState(false);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(T(i).IsOnBit()) << i;
    // The links stay as they were read.
    EXPECT_EQ(T(0).links, (std::vector<int16_t>{1, 0, 7, -1}));
}

// Mask bit i belongs to tremulant i. Subtract turns a drawn T2 off and wins when add is also set;
// add alone turns an undrawn T2 on.
TEST_F(TremulantOrganTest, CollectiveMasksForceTheState)
{
    MakeTremulants(3);
    T(2).SetState(true);
    organ.CollTremulantSub = 1u << 2;
    EXPECT_FALSE(T(2).IsOn());
    EXPECT_FALSE(T(2).ResolveSounding(true));
    organ.CollTremulantAdd = 1u << 2;
    EXPECT_FALSE(T(2).IsOn()); // subtract wins
    organ.CollTremulantSub = 0;
    T(2).SetState(false);
    EXPECT_TRUE(T(2).IsOn());
    EXPECT_TRUE(T(2).ResolveSounding(false));
    EXPECT_FALSE(T(1).IsOn());

    // Without an organ the masks are not read, so the drawn state alone decides: T2 is off, and T1
    // is on once drawn.
    theOrgan = nullptr;
    EXPECT_FALSE(T(2).IsOn());
    T(1).SetState(true);
    EXPECT_TRUE(T(1).IsOn());
}

// A tremulant outside the organ's array has no bit: the masks of tremulant 0
// must not apply to it.
TEST_F(TremulantOrganTest, ATremulantOutsideTheArrayHasNoMaskBit)
{
    // The stray tremulant has no place in the array, so neither add bit 0 nor subtract bit 0
    // reaches it.
    MakeTremulants(1);
    OrgTremulant stray;
    organ.CollTremulantAdd = 1;
    EXPECT_TRUE(T(0).IsOn());
    EXPECT_FALSE(stray.IsOn());
    organ.CollTremulantAdd = 0;
    organ.CollTremulantSub = 1;
    stray.SetState(true);
    EXPECT_TRUE(stray.IsOn());
}

TEST_F(TremulantOrganTest, LinksFollowDeletionAndExchange)
{
    MakeTremulants(3);
    StructureRef a;
    StructureRef b;
    T(0).links = {0, 1, 2};
    a.index = 1;
    // Deleting index 1 removes link 1 and shifts link 2 down to 1.
    EXPECT_EQ(T(0).OnStructureChange(SC_TremulantDeleted, &a, nullptr, nullptr), 1);
    EXPECT_EQ(T(0).links, (std::vector<int16_t>{0, 1}));

    T(0).links = {0, 2};
    a.index = 0;
    b.index = 2;
    // Exchanging indices 0 and 2 swaps those link values.
    EXPECT_EQ(T(0).OnStructureChange(SC_TremulantMoved, &a, &b, nullptr), 1);
    EXPECT_EQ(T(0).links, (std::vector<int16_t>{2, 0}));

    // A stop deletion leaves tremulant links unchanged but still returns 1.
    EXPECT_EQ(T(0).OnStructureChange(SC_StopDeleted, &a, nullptr, nullptr), 1);
    EXPECT_EQ(T(0).links, (std::vector<int16_t>{2, 0}));
}

// The context menu is a real menu, so this one needs the GUI.
using TremulantOrganGui = TremulantOrganTest;

// The menu offers ids 1001 to 1003, and ShowContextMenu hands those items and the tremulant itself
// to the panel. Command 1003 opens the tremulant dialog for T(0) and then marks the organ
// modified.
TEST_F(TremulantOrganGui, ContextMenuAndIntonationDialog)
{
    PELMORA_REQUIRE_GUI();
    MakeTremulants(1);
    CallLog log;
    RecordingPanelLink panel(log);
    RecordingFrame frame(log);
    RecordingTremDialog dialog(log);

    const auto items = OrgTremulant::ContextMenuItems();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0], (std::pair<int, wxString>(1001, "&MIDI settings...")));
    EXPECT_EQ(items[1], (std::pair<int, wxString>(1002, "&Shortcut...")));
    EXPECT_EQ(items[2], (std::pair<int, wxString>(1003, "&Intonation...")));

    T(0).ShowContextMenu(nullptr);
    EXPECT_EQ(panel.contextControl, &T(0));
    EXPECT_EQ(panel.menuItems, items);

    log.clear();
    // The dialog double changes nothing, as a cancelled dialog would.
    T(0).OnMenuCommand(1003);
    EXPECT_EQ(dialog.shownFor, &T(0));
    EXPECT_EQ(log, (CallLog{"TremSettingsDlg", "SetModified(true,false)"}));
}

// Each row gives a case label, the controller and channel assigned to each of period, amplitude
// and tune, the period range, the incoming message, and the expected results.
struct ControllerCase {
    const char* what;
    int periodCtrl, periodChannel, ampCtrl, ampChannel, tuneCtrl, tuneChannel;
    int periodMin, periodMax;
    int channel, controller, value;
    int period, amp, tune; // expected; the constructed 100, 1, 0 when untouched
};

TEST(TremulantControllers, SetPeriodAndDepths)
{
    // A period value of 0, 64 or 127 yields 150, 325 or 500, and a message on another channel or
    // controller leaves the constructed 100. With the inverted range (min 127, max 0), value 127
    // yields 150. Amplitude follows a channel-9 message while set to channel 3, but never when its
    // channel is 0. Value 64 gives an amplitude of 51 and a tune of 50, and 127 gives a tune of
    // 100.
    const ControllerCase cases[] = {
        {"period low", 2, 3, 0, 0, 0, 0, 0, 127, 3, 1, 0, 150, 1, 0},
        {"period mid", 2, 3, 0, 0, 0, 0, 0, 127, 3, 1, 64, 325, 1, 0},
        {"period top", 2, 3, 0, 0, 0, 0, 0, 127, 3, 1, 127, 500, 1, 0},
        {"period other channel", 2, 3, 0, 0, 0, 0, 0, 127, 4, 1, 64, 100, 1, 0},
        {"period other controller", 2, 3, 0, 0, 0, 0, 0, 127, 3, 2, 64, 100, 1, 0},
        {"period inverted range", 2, 3, 0, 0, 0, 0, 127, 0, 3, 1, 127, 150, 1, 0},
        {"amp any channel", 0, 0, 2, 3, 0, 0, 0, 127, 9, 1, 127, 100, 100, 0},
        {"amp channel 0 never", 0, 0, 2, 0, 0, 0, 0, 127, 0, 1, 127, 100, 1, 0},
        {"amp and tune", 0, 0, 2, 3, 2, 5, 0, 127, 1, 1, 64, 100, 51, 50},
        {"tune top", 0, 0, 0, 0, 2, 5, 0, 127, 1, 1, 127, 100, 1, 100},
    };
    for (const ControllerCase& c : cases) {
        SCOPED_TRACE(c.what);
        OrgTremulant t;
        t.PeriodMidiCtrl = static_cast<int16_t>(c.periodCtrl);
        t.PeriodMidiChannel = static_cast<int16_t>(c.periodChannel);
        t.AmpMidiCtrl = static_cast<int16_t>(c.ampCtrl);
        t.AmpMidiChannel = static_cast<int16_t>(c.ampChannel);
        t.TuneMidiCtrl = static_cast<int16_t>(c.tuneCtrl);
        t.TuneMidiChannel = static_cast<int16_t>(c.tuneChannel);
        t.PeriodMin = static_cast<int16_t>(c.periodMin);
        t.PeriodMax = static_cast<int16_t>(c.periodMax);
        t.HandleMidiController(c.channel, c.controller, c.value);
        EXPECT_EQ(t.Period, c.period);
        EXPECT_EQ(t.AmpModDepth, c.amp);
        EXPECT_EQ(t.TuneModDepth, c.tune);
    }
}

TEST(TremulantDefaults, ConstructedValues)
{
    OrgTremulant t;
    EXPECT_EQ(t.Period, 100);
    EXPECT_EQ(t.StartRate, 5);
    EXPECT_EQ(t.StopRate, 5);
    EXPECT_EQ(t.AmpModDepth, 1);
    EXPECT_EQ(t.TuneModDepth, 0);
    EXPECT_EQ(t.PeriodMax, 127);
    EXPECT_EQ(t.AmpMax, 127);
    EXPECT_EQ(t.TuneMax, 127);
    EXPECT_EQ(t.HCtrl, 0);
    EXPECT_FALSE(t.HOutputOn);
    EXPECT_FALSE(t.IsOnBit());
}

// The copy constructor and assignment both carry the name, number, links, crescendo mask, state,
// HOutputOn and every parameter. Pushing onto a copy's links leaves the source's list as {1, 2}.
TEST(TremulantDefaults, CopiesCarryEveryValueAndOwnTheirLists)
{
    OrgTremulant source;
    source.name = "Vox";
    source.number = 3;
    source.links = {1, 2};
    source.crescendoMask = 0x80000001u;
    source.state = OrgDrawstop::StateOn | OrgDrawstop::StateSounding;
    for (size_t i = 0; i < std::size(params); ++i)
        params[i].set(source, busyValues[i]);
    source.HOutputOn = true;

    OrgTremulant copy(source);
    OrgTremulant assigned;
    assigned = source;
    for (OrgTremulant* t : {&copy, &assigned}) {
        EXPECT_EQ(t->name, "Vox");
        EXPECT_EQ(t->number, 3);
        EXPECT_EQ(t->links, source.links);
        EXPECT_EQ(t->crescendoMask, source.crescendoMask);
        EXPECT_EQ(t->state, source.state);
        EXPECT_TRUE(t->HOutputOn);
        for (size_t i = 0; i < std::size(params); ++i)
            EXPECT_EQ(params[i].get(*t), busyValues[i]) << DispKey(params[i].row);
        t->links.push_back(9);
    }
    EXPECT_EQ(source.links, (std::vector<int16_t>{1, 2}));
    // Self-assignment through a reference, which the compiler does not flag.
    OrgTremulant& same = assigned;
    // Assigning through a reference to itself keeps the name intact.
    assigned = same;
    EXPECT_EQ(assigned.name, "Vox");
}

// A displayed tremulant at the console's left edge is not drawn.
TEST(TremulantDefaults, DisplayedAtXZeroIsHidden)
{
    // The tremulant is marked displayed yet hidden while rect.x is 0, and becomes visible at x =
    // 10.
    OrgTremulant t;
    t.displayed = true;
    t.rect.x = 0;
    t.rect.y = 10;
    EXPECT_FALSE(t.IsVisible());
    t.rect.x = 10;
    EXPECT_TRUE(t.IsVisible());
}

} // namespace
