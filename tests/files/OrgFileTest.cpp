/*
 * Tests how an OrgFile starts, how the global pointers theOrgan, theOrganModel and
 * theOrganCombination stay in step, and the order in which a full or half-loaded model is
 * released. Further tests check that index lookups answer -1 for absent controls, that
 * ReleaseSamples unloads every stop in use, and how ResetSettings treats the settings file and
 * config groups. The last checks the sizes ScaleImageToFit produces. The release tests hold the
 * organ in a unique_ptr so that destroying it can be observed through the CallLog of the recording
 * doubles.
 */
#include "model/ModelTestDoubles.h"
#include "model/RecordingControls.h"

#include "combination/OrgPiston.h"
#include "combination/OrgRegSet.h"
#include "console/ExFrameList.h"
#include "files/OrgFile.h"
#include "platform/OrgGlobals.h"
#include "foundation/OrgImageCodec.h"
#include "model/OrgCoupler.h"
#include "model/OrgCrescInhib.h"
#include "model/OrgDivisionalCoupler.h"
#include "model/OrgEnclosure.h"
#include "model/OrgLabel.h"
#include "model/OrgLocker.h"
#include "model/OrgStop.h"
#include "model/OrgTremulant.h"
#include "model/OrgWindchest.h"
#include "model/SostenutoCpl.h"
#include "support/TestNeeds.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <wx/fileconf.h>
#include <wx/filefn.h>
#include <wx/image.h>
#include <wx/log.h>

#include <cstdlib>
#include <memory>

namespace {

using namespace model_doubles;

// Window positions start at -9999 and volumes at 100. NLay is 1 even though LayoutNames is empty
// until a layout count is set.
TEST(OrgFileConstruction, StartsEmptyWithItsFewDefaults)
{
    OrgFile organ;
    for (int16_t position : {organ.MainWndX, organ.MainWndY, organ.LeftWndX, organ.LeftWndY,
                             organ.CenterWndX, organ.CenterWndY, organ.RightWndX, organ.RightWndY})
        EXPECT_EQ(position, -9999);
    EXPECT_EQ(organ.AmplitudeLevel, 100);
    EXPECT_EQ(organ.NLay, 1);
    EXPECT_EQ(organ.CurrLay, 0);
    EXPECT_EQ(organ.CacheStatus, 1);
    EXPECT_EQ(organ.Crescendo.name, "Crescendo");
    EXPECT_EQ(organ.Crescendo.value, 0);
    EXPECT_EQ(organ.GetCrescendoStep(), 0);
    EXPECT_EQ(organ.LoadSets.Active, 0);
    EXPECT_TRUE(organ.LoadSets.Sets.empty());
    EXPECT_TRUE(organ.LoadSets.AdHoc.none());
    EXPECT_EQ(PanelWindows(organ).Count(), 0);
    EXPECT_TRUE(organ.LayoutNames.empty());
    EXPECT_TRUE(organ.Tremulants.empty());
    EXPECT_FALSE(organ.Saving);
    EXPECT_EQ(organ.VolumeAdjust, 0);
    EXPECT_EQ(organ.Manuals[3].volume, 100);
}

TEST(OrgFileConstruction, GlobalPointerIsNullWithoutAnOrganAndAfterReset)
{
    EXPECT_EQ(theOrgan, nullptr);
    OrgFile organ;
    theOrgan = &organ;
    // ResetGlobalState clears theOrgan.
    ResetGlobalState();
    EXPECT_EQ(theOrgan, nullptr);

    // A model that goes away while it is the loaded one leaves no dangling pointer.
    auto other = std::make_unique<OrgFile>();
    theOrgan = other.get();
    // Destroying the OrgFile that theOrgan names clears both theOrgan and theOrganModel.
    other.reset();
    EXPECT_EQ(theOrgan, nullptr);
    EXPECT_EQ(theOrganModel, nullptr);
}

// The controls reach the loaded organ through theOrganModel, the combination
// action through theOrganCombination, the loader and the frame through
// theOrgan: all must always name the same organ or none.
TEST(OrgFileConstruction, ControlsAndLoaderSeeTheSameOrgan)
{
    OrgFile organ;
    theOrgan = &organ;
    EXPECT_EQ(theOrganModel, static_cast<OrgModel*>(&organ));
    EXPECT_EQ(theOrganCombination.get(), static_cast<OrgCombinationModel*>(&organ));
    EXPECT_EQ(theOrgan.get(), &organ);

    // Clearing the model pointer clears the other two with it.
    theOrganModel = nullptr;
    EXPECT_EQ(theOrganCombination, nullptr);
    EXPECT_EQ(theOrgan, nullptr);

    theOrgan = &organ;
    ResetGlobalState();
    EXPECT_EQ(theOrganModel, nullptr);
    EXPECT_EQ(theOrganCombination, nullptr);
    EXPECT_EQ(theOrgan, nullptr);

    // A bare model pointed to directly is never taken for the loader's organ.
    OrgModel bare;
    theOrgan = &organ;
    // When theOrganModel names a plain OrgModel, both the combination pointer and the loader
    // pointer read as null.
    theOrganModel = &bare;
    EXPECT_EQ(theOrganCombination, nullptr);
    EXPECT_EQ(theOrgan, nullptr);
    theOrganModel = nullptr;
}

class OrgFileReleaseTest : public ::testing::Test {
protected:
    void SetUp() override { theOrgan = organ.get(); }
    void TearDown() override { theOrgan = nullptr; }

    // Each tag becomes a Rec<T> that writes "~tag" to the log when destroyed, whatever the array's
    // deleter type D.
    template <class T, class D>
    void Add(std::vector<std::unique_ptr<T, D>>& array, std::initializer_list<const char*> tags)
    {
        for (const char* tag : tags)
            array.push_back(std::make_unique<Rec<T>>(log, tag));
    }

    CallLog log;
    std::unique_ptr<OrgFile> organ = std::make_unique<OrgFile>();
};

TEST_F(OrgFileReleaseTest, AFullModelIsReleasedInOrder)
{
    RecordingDispoEd editor(log);
    RecordingFrame frame(log);
    RecordingPanelWindow first(log, "p1");
    RecordingPanelWindow second(log, "p2");
    PanelWindows(*organ).Add(&first);
    PanelWindows(*organ).Add(&second);
    // Two malloc'd samples with a null between them; the sanitizers see whether release frees
    // exactly these.
    organ->SampleTable = {static_cast<PipeSample*>(std::malloc(64)), nullptr,
                          static_cast<PipeSample*>(std::malloc(32))};
    organ->SampleCount = 3;
    organ->NumberOfEnclosures = 2;
    organ->FirstManual = 0;
    organ->LastManual = 1;
    organ->Manuals[0].stops.push_back(std::make_unique<Rec<OrgStop>>(log, "S0"));
    organ->Manuals[1].couplers.push_back(std::make_unique<Rec<OrgCoupler>>(log, "C1"));
    Add(organ->DivisionalCouplers, {"c"});
    Add(organ->SetzerGenerals, {"f"});
    Add(organ->Generals, {"G"});
    Add(organ->Labels, {"L"});
    Add(organ->Pistons, {"P"});
    Add(organ->Windchests, {"W0", "W1"});
    Add(organ->Tremulants, {"T0", "T1"});
    Add(organ->Enclosures, {"E0", "E1"});
    organ->BassCoupler = std::make_unique<Rec<OrgCoupler>>(log, "Bass");
    organ->DiscantCoupler = std::make_unique<Rec<OrgCoupler>>(log, "Discant");
    organ->Locker = std::make_unique<Rec<OrgLocker>>(log, "Locker");
    organ->Sostenuto = std::make_unique<Rec<SostenutoCpl>>(log, "Sost");
    Add(organ->FixGenerals, {"F"});
    organ->GeneralClear = std::make_unique<Rec<OrgGeneral>>(log, "GC");
    organ->GeneralMain = std::make_unique<Rec<OrgGeneral>>(log, "GM");
    organ->CrescendoInhibitor = std::make_unique<Rec<OrgCrescInhib>>(log, "CrInhib");
    Add(organ->CollAdd, {"+"});
    Add(organ->CollSub, {"-"});

    // Destruction order: the editor first, then the panel windows, each array from its last
    // element back, the single controls, the frame's meter rebuild with zero enclosures, and
    // finally the manuals' controls.
    organ.reset();
    // The panel windows go from the last to the first.
    const CallLog expected = {
        "DestroyEditor", "DestroyPanel p2", "DestroyPanel p1", "~c", "~f", "~G", "~L", "~P",
        "~W1", "~W0", "~T1", "~T0", "~E1", "~E0", "~Bass", "~Discant", "~Locker", "~Sost", "~F",
        "~GC", "~GM", "~CrInhib", "~+", "~-", "CreateEnclosureMeters(0)", "~C1", "~S0"};
    EXPECT_EQ(log, expected);
    // Destroying the loaded organ also clears the global pointer.
    EXPECT_EQ(theOrgan, nullptr);
}

// A load that stopped half-way leaves some arrays and the sample table
// partly filled; exactly what exists is released (the sanitizers check it).
TEST_F(OrgFileReleaseTest, AModelStoppedHalfWayIsReleased)
{
    RecordingFrame frame(log);
    // The counts claim five tremulants and four groups, but only two tremulants and no groups
    // exist. The log shows that release goes by the arrays' contents (T1, T0), not by the counts.
    organ->NumberOfTremulants = 5;
    organ->NumberOfWindchestGroups = 4;
    Add(organ->Tremulants, {"T0", "T1"});
    organ->SampleTable.assign(10, nullptr);
    organ->SampleTable[0] = static_cast<PipeSample*>(std::malloc(16));
    organ->Manuals[2].stops.push_back(std::make_unique<Rec<OrgStop>>(log, "S"));
    organ.reset();
    EXPECT_EQ(log, (CallLog{"~T1", "~T0", "CreateEnclosureMeters(0)", "~S"}));
}

class OrgFileLookupTest : public ::testing::Test {
protected:
    void SetUp() override { theOrgan = &organ; }
    void TearDown() override { theOrgan = nullptr; }

    // The list owns the coupler; the raw pointer stays valid only while the list keeps it.
    OrgCoupler* AddCoupler(int manual, int number)
    {
        auto coupler = std::make_unique<OrgCoupler>();
        coupler->manualIndex = static_cast<int16_t>(manual);
        coupler->number = number;
        organ.Manuals[manual].couplers.push_back(std::move(coupler));
        return organ.Manuals[manual].couplers.back().get();
    }

    OrgStop* AddStop(int manual)
    {
        auto stop = std::make_unique<OrgStop>();
        stop->manualIndex = static_cast<int16_t>(manual);
        organ.Manuals[manual].stops.push_back(std::move(stop));
        return organ.Manuals[manual].stops.back().get();
    }

    OrgFile organ;
};

// The index counts only ordinary couplers before this one in its manual's list. The coupler
// numbered 700 is not counted, so c5 also gets 1 and c90 gets 2.
TEST_F(OrgFileLookupTest, CouplerIndexCountsOrdinaryCouplersOnly)
{
    OrgCoupler* c3 = AddCoupler(2, 3);
    OrgCoupler* c700 = AddCoupler(2, 700);
    OrgCoupler* c5 = AddCoupler(2, 5);
    OrgCoupler* c90 = AddCoupler(2, 90);
    EXPECT_EQ(organ.GetCouplerIndex(c3), 0);
    EXPECT_EQ(organ.GetCouplerIndex(c700), 1);
    EXPECT_EQ(organ.GetCouplerIndex(c5), 1);
    EXPECT_EQ(organ.GetCouplerIndex(c90), 2);

    OrgCoupler stray;
    stray.manualIndex = 2;
    EXPECT_EQ(organ.GetCouplerIndex(&stray), -1);
    // Lookup goes through manualIndex; if that names a list that does not hold the control, the
    // answer is -1.
    c3->manualIndex = 4; // names a manual whose list does not hold it
    EXPECT_EQ(organ.GetCouplerIndex(c3), -1);
    EXPECT_EQ(organ.GetCouplerIndex(nullptr), -1);
}

// Missing controls answer -1, not 0: 0 is the first control's bit.
TEST_F(OrgFileLookupTest, MissingControlsAnswerMinusOne)
{
    AddStop(1);
    OrgStop* second = AddStop(1);
    EXPECT_EQ(organ.GetStopIndex(second), 1);
    OrgStop stray;
    stray.manualIndex = 1;
    EXPECT_EQ(organ.GetStopIndex(&stray), -1);
    // A negative manual index also answers -1.
    stray.manualIndex = -1;
    EXPECT_EQ(organ.GetStopIndex(&stray), -1);

    organ.Tremulants.push_back(std::make_unique<OrgTremulant>());
    organ.Tremulants.push_back(std::make_unique<OrgTremulant>());
    EXPECT_EQ(organ.GetTremulantIndex(organ.Tremulants[1].get()), 1);
    OrgTremulant loose;
    EXPECT_EQ(organ.GetTremulantIndex(&loose), -1);
}

// Only manuals 1 and 2 are in use, so the stop on manual 0 must keep its sample index and loaded
// state.
TEST_F(OrgFileLookupTest, ReleaseSamplesEmptiesTheTableAndUnloadsStops)
{
    organ.FirstManual = 1;
    organ.LastManual = 2;
    organ.SampleTable = {static_cast<PipeSample*>(std::malloc(40)), nullptr,
                         static_cast<PipeSample*>(std::malloc(24))};
    organ.SampleBytes = 64;
    OrgStop* stop = AddStop(2);
    stop->NumberOfLogicalPipes = 3;
    stop->sampleIndex = {0, 2, 7};
    stop->state = OrgDrawstop::StateLoaded | OrgDrawstop::StateOn;
    OrgStop* pedal = AddStop(0); // manual 0 is not in use
    pedal->NumberOfLogicalPipes = 1;
    pedal->sampleIndex = {1};

    // Frees each table entry but keeps the table's size, and zeroes SampleBytes. Each stop in use
    // gets -1 per logical pipe and loses StateLoaded but keeps StateOn.
    organ.ReleaseSamples();
    EXPECT_EQ(organ.SampleBytes, 0);
    EXPECT_EQ(organ.SampleTable, (std::vector<PipeSample*>(3, nullptr)));
    EXPECT_EQ(stop->state, OrgDrawstop::StateOn);
    EXPECT_EQ(stop->sampleIndex, (std::vector<int32_t>{-1, -1, -1}));
    EXPECT_EQ(pedal->sampleIndex, (std::vector<int32_t>{1}));
    EXPECT_TRUE(pedal->state & OrgDrawstop::StateLoaded);
}

// Deletes the settings file and every top-level group whose name starts with "_", subgroups
// included. Groups such as /Devices and /Main_ are kept.
TEST(OrgFileSettings, ResetDeletesTheFileAndTheUserGroups)
{
    TempDir dir;
    OrgFile organ;
    organ.SettingsPath = dir.Write("organ.user", "[_Main]\r\nAmp=50\r\n");
    wxFileConfig config(wxString(), wxString(), dir.File("store.ini"), wxString(),
                        wxCONFIG_USE_LOCAL_FILE);
    config.Write("/_Stp1/Vol", 80);
    config.Write("/_Main/Sub/Key", "x");
    config.Write("/Devices/Count", 2);
    config.Write("/Main_/Key", 1);
    config.Write("/_Trm2/Period", 300);

    // Deleting the file and groups succeeds. A repeat with nothing left succeeds too, and so does
    // a null config.
    EXPECT_TRUE(organ.ResetSettings(&config));
    EXPECT_FALSE(wxFileExists(organ.SettingsPath));
    EXPECT_FALSE(config.HasGroup("/_Stp1"));
    EXPECT_FALSE(config.HasGroup("/_Main"));
    EXPECT_FALSE(config.HasGroup("/_Trm2"));
    EXPECT_EQ(config.ReadLong("/Devices/Count", 0), 2);
    EXPECT_EQ(config.ReadLong("/Main_/Key", 0), 1);

    // Nothing left to delete is no failure.
    EXPECT_TRUE(organ.ResetSettings(&config));
    EXPECT_TRUE(organ.ResetSettings(nullptr));
}

// "Revert" must not report success while the settings file is still there; a
// file of the kernel's stands for one that cannot be deleted (even by root).
TEST(OrgFileSettings, ResetAnswersFalseWhenTheFileStays)
{
    // Skipped where /proc/version does not exist.
    PELMORA_NEEDS(wxFileExists("/proc/version"), "/proc");
    TempDir dir;
    OrgFile organ;
    organ.SettingsPath = "/proc/version";
    wxFileConfig config(wxString(), wxString(), dir.File("store.ini"), wxString(),
                        wxCONFIG_USE_LOCAL_FILE);
    config.Write("/_Stp1/Vol", 80);
    // Silences the wx log message from the failed deletion.
    wxLogNull quiet;
    EXPECT_FALSE(organ.ResetSettings(&config));
    // The config groups are removed even though the file stays and the answer is false.
    EXPECT_FALSE(config.HasGroup("/_Stp1"));
}

// Positive bounds scale with the aspect ratio kept, using the smaller factor. For example, 200x100
// into 100,20 takes min(0.5, 0.2) = 0.2 and gives 40x20, while 400,400 scales up to 400x200. A
// zero bound leaves the image as it is. Negative bounds stretch to their absolute sizes (30x40). A
// side never drops below 1.
TEST(OrgFileImages, ScaleImageToFit)
{
    struct Case {
        int imageWidth, imageHeight, width, height, wantWidth, wantHeight;
    } cases[] = {
        {200, 100, 100, 100, 100, 50}, {200, 100, 100, 20, 40, 20},
        {200, 100, -100, 50, 100, 50}, {200, 100, 0, 50, 200, 100},
        {200, 100, 50, 0, 200, 100},   {200, 100, 200, 100, 200, 100},
        {1000, 1, 32, 32, 32, 1},      {1, 1000, 32, 32, 1, 32},
        {200, 100, -30, -40, 30, 40},  {200, 100, 400, 400, 400, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.imageWidth << "x" << c.imageHeight << " into "
                                        << c.width << "," << c.height);
        OrgImage image(c.imageWidth, c.imageHeight);
        ScaleImageToFit(image, c.width, c.height);
        EXPECT_EQ(image.GetWidth(), c.wantWidth);
        EXPECT_EQ(image.GetHeight(), c.wantHeight);
    }
    // An empty image stays not ok and is not given a size.
    OrgImage empty;
    ScaleImageToFit(empty, 10, 10);
    EXPECT_FALSE(empty.IsOk());
}

} // namespace
