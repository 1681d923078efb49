/*
 * Checks the default state of the organ's control classes and how stops and couplers copy. The
 * first group builds each control fresh and reads its limits, its visibility at the console edge,
 * a new coupler's fields, the manual's rectangle, label placement, the locker under the console
 * lock and the registration sets' masks by kind. The second group fills a stop with off-default
 * values through BusyStop, copies it by construction and by assignment, and compares each field
 * with ExpectSameStop. The global ConsoleLocked flag is set and cleared inside one test, so it
 * must be back to false before that test ends.
 */
#include "model/ControlTestSupport.h"
#include "combination/OrgPiston.h"
#include "combination/OrgRegSet.h"
#include "files/OrgFile.h"
#include "model/OrgCoupler.h"
#include "model/OrgCrescendo.h"
#include "model/OrgEnclosure.h"
#include "model/OrgLabel.h"
#include "model/OrgLocker.h"
#include "model/OrgManual.h"
#include "model/OrgStop.h"
#include "model/OrgTremulant.h"
#include "model/SostenutoCpl.h"

#include <gtest/gtest.h>

namespace {

TEST(ControlDefaults, MaximumValues)
{
    EXPECT_EQ(OrgCrescendo().GetMaxValue(), 32);
    EXPECT_EQ(OrgEnclosure().GetMaxValue(), 127);
    EXPECT_EQ(OrgTremulant().GetMaxValue(), 1);
}

// A drawstop at the console's left or top edge is not drawn; couplers, stops
// and the sostenuto coupler are drawn wherever they stand.
TEST(ControlDefaults, VisibilityAtTheConsoleEdge)
{
    OrgTremulant tremulant;
    OrgCoupler coupler;
    OrgStop stop;
    SostenutoCpl sostenuto;
    // Each control sits at x 0, the left edge; by the expectations below only the tremulant counts
    // as hidden there.
    OrgDrawstop* drawstops[] = {&tremulant, &coupler, &stop, &sostenuto};
    for (OrgDrawstop* d : drawstops) {
        d->displayed = true;
        d->rect.x = 0;
        d->rect.y = 5;
    }
    EXPECT_FALSE(tremulant.IsVisible());
    EXPECT_TRUE(coupler.IsVisible());
    EXPECT_TRUE(stop.IsVisible());
    EXPECT_TRUE(sostenuto.IsVisible());
    // With displayed false, the three kinds that were drawn at the edge now report invisible.
    for (OrgDrawstop* d : drawstops)
        d->displayed = false;
    EXPECT_FALSE(coupler.IsVisible());
    EXPECT_FALSE(stop.IsVisible());
    EXPECT_FALSE(sostenuto.IsVisible());
}

TEST(ControlDefaults, NewCoupler)
{
    OrgCoupler coupler;
    EXPECT_EQ(coupler.couplerFlags, 0);
    EXPECT_EQ(coupler.destinationManual, 0);
    EXPECT_EQ(coupler.keyShift, 0);
    EXPECT_EQ(coupler.firstKey, 0);
    EXPECT_EQ(coupler.lastKey, 127);
    EXPECT_EQ(coupler.currentKey, -1);
    EXPECT_FALSE(coupler.IsOnBit());
}

TEST(ControlDefaults, ManualLabelsAndGeometry)
{
    EXPECT_EQ(ManualLabels[0], "P");
    EXPECT_EQ(ManualLabels[4], "IV");
    EXPECT_EQ(ManualLabels[6], "VI");
    OrgManual manual;
    manual.rect = OrgRect16{3, 4, 50, 60};
    manual.rectTop = 70;
    // GetRect takes x, width and height from rect but y from rectTop, so y comes out 70, not 4.
    const OrgRect16 r = manual.GetRect();
    EXPECT_EQ(r.x, 3);
    EXPECT_EQ(r.y, 70);
    EXPECT_EQ(r.width, 50);
    EXPECT_EQ(r.height, 60);
    EXPECT_FALSE(manual.Paint(0, 0, nullptr));
}

TEST(ControlDefaults, LabelsArePlacedInPixels)
{
    OrgLabel label;
    label.imageFile = "wood.png";
    EXPECT_EQ(label.GetImageFile(), "wood.png");
    // CellToPixel(20, 30) gives x 30 and y 20: the first argument becomes y and the second x.
    const OrgPixel p = label.CellToPixel(20, 30);
    EXPECT_EQ(p.x, 30);
    EXPECT_EQ(p.y, 20);
}

TEST(ControlDefaults, TheLockNeverHoldsBackTheLocker)
{
    OrgLocker locker;
    // ConsoleLocked is global and is reset at the end so later tests start unlocked. While it is
    // set, Operate turns the locker on but leaves the coupler off.
    ConsoleLocked = true;
    locker.Operate();
    EXPECT_TRUE(locker.IsOnBit());
    OrgCoupler coupler;
    coupler.Operate();
    EXPECT_FALSE(coupler.IsOnBit());
    ConsoleLocked = false;
}

TEST(ControlDefaults, RegistrationSetsHaveMasksByKind)
{
    OrgDivisional divisional;
    OrgGeneral general;
    OrgFrameGeneral setzer;
    OrgCollective collective;
    EXPECT_EQ(divisional.kind, RegSetDivisional);
    EXPECT_EQ(divisional.stopMasks.size(), 1u);
    EXPECT_EQ(divisional.couplerMasks.size(), 1u);
    EXPECT_EQ(general.kind, RegSetGeneral);
    EXPECT_EQ(setzer.kind, RegSetSetzerGeneral);
    EXPECT_EQ(collective.kind, RegSetCollective);
    // General, setzer and collective sets each carry seven stop and seven coupler masks, while a
    // divisional carries one of each.
    for (const OrgRegSet* set : {static_cast<const OrgRegSet*>(&general),
                                 static_cast<const OrgRegSet*>(&setzer),
                                 static_cast<const OrgRegSet*>(&collective)}) {
        EXPECT_EQ(set->stopMasks.size(), 7u);
        EXPECT_EQ(set->couplerMasks.size(), 7u);
    }
    general.isFix = true;
    general.stopMasks[3] = 5;
    general.tremulantMask = 3;
    // Init with RegSetDivisional shrinks stopMasks to a single zero entry and clears
    // tremulantMask, yet keeps isFix true.
    general.Init(RegSetDivisional);
    EXPECT_TRUE(general.isFix);
    EXPECT_EQ(general.stopMasks, (std::vector<uint64_t>{0}));
    EXPECT_EQ(general.tremulantMask, 0u);
}

// A stop with a value off its default in every part the copy must carry.
OrgStop BusyStop()
{
    OrgStop stop;
    stop.name = "Principal 8'";
    stop.number = 12;
    stop.fontName = "Serif";
    stop.bold = true;
    stop.textColour = OrgColour(255, 0, 0);
    stop.displayed = true;
    stop.manualIndex = 2;
    stop.shortcutKey = 65;
    stop.rect = OrgRect16{10, 20, 30, 40};
    stop.row = 3;
    stop.column = 4;
    stop.midiKey = 60;
    stop.midiKey2 = 61;
    stop.midiChannel = 5;
    stop.midiType = 0x90;
    stop.midiInvert = true;
    stop.feedback = 0x203;
    stop.displayedPerLayout = {true, false, true};
    stop.layoutRows = {3, 5, 7};
    stop.layoutColumns = {4, 6, 8};
    // Three state bits are set at once, so a copy that drops any one of them fails the state
    // comparison.
    stop.state = OrgDrawstop::StateOn | OrgDrawstop::StateSounding | OrgDrawstop::StatePending;
    stop.invertedDisplay = true;
    stop.hidden = true;
    stop.imageNum = 2;
    stop.buttonStyle = 7;
    stop.crescendoMask = 0xF0F0F0F0u;
    stop.links = {1, 3};
    stop.Percussive = true;
    stop.NumberOfLogicalPipes = 2;
    stop.WindchestGroup = 3;
    stop.StopVolume = 150;
    stop.Pipe = {"a.wav", "REF:1:2:3"};
    stop.ShortRelFile = {"s.wav", ""};
    stop.LongRelDir = "long";
    stop.PipePanpot = {10, 100};
    stop.sampleIndex = {4, -1};
    stop.soundingMark = {1, 0};
    stop.voiceSlot = {nullptr, nullptr};
    return stop;
}

void ExpectSameStop(const OrgStop& a, const OrgStop& b)
{
    // ExpectSameDrawstop covers the shared control, font and drawstop fields; the lines below add
    // the stop's own.
    ExpectSameDrawstop(a, b);
    EXPECT_EQ(a.Percussive, b.Percussive);
    EXPECT_EQ(a.NumberOfLogicalPipes, b.NumberOfLogicalPipes);
    EXPECT_EQ(a.WindchestGroup, b.WindchestGroup);
    EXPECT_EQ(a.StopVolume, b.StopVolume);
    EXPECT_EQ(a.Pipe, b.Pipe);
    EXPECT_EQ(a.ShortRelFile, b.ShortRelFile);
    EXPECT_EQ(a.LongRelDir, b.LongRelDir);
    EXPECT_EQ(a.PipePanpot, b.PipePanpot);
    EXPECT_EQ(a.sampleIndex, b.sampleIndex);
    EXPECT_EQ(a.soundingMark, b.soundingMark);
    EXPECT_EQ(a.voiceSlot, b.voiceSlot);
}

TEST(ControlCopies, ACopiedStopEqualsItsSourceAndOwnsItsLists)
{
    const OrgStop source = BusyStop();
    OrgStop copy(source);
    OrgStop assigned;
    assigned = source;
    // The copies' list elements are changed and the source is checked afterwards, so a copy whose
    // vectors still shared storage with the source would fail.
    for (OrgStop* stop : {&copy, &assigned}) {
        ExpectSameStop(*stop, source);
        stop->links.push_back(9);
        stop->Pipe[0] = "changed.wav";
        stop->sampleIndex[0] = 99;
        stop->displayedPerLayout[1] = true;
        stop->layoutRows[0] = 1;
    }
    EXPECT_EQ(source.links, (std::vector<int16_t>{1, 3}));
    EXPECT_EQ(source.Pipe[0], "a.wav");
    EXPECT_EQ(source.sampleIndex[0], 4);
    EXPECT_FALSE(source.displayedPerLayout[1]);
    EXPECT_EQ(source.layoutRows[0], 3);

    OrgStop self = BusyStop();
    OrgStop& alias = self;
    // Assigning a stop to itself through an alias must leave every field as BusyStop set it.
    self = alias;
    ExpectSameStop(self, source);
}

TEST(ControlCopies, CouplersCopyAlike)
{
    OrgCoupler source;
    source.name = "II/I";
    source.couplerFlags = OrgCoupler::FlagUnisonOff;
    source.destinationManual = 1;
    source.keyShift = -12;
    source.firstKey = 36;
    source.lastKey = 96;
    source.currentKey = 5;
    source.links = {2};
    OrgCoupler copy;
    // Only assignment is exercised here; currentKey 5 is expected to carry over rather than return
    // to the default -1.
    copy = source;
    EXPECT_EQ(copy.name, "II/I");
    EXPECT_EQ(copy.couplerFlags, OrgCoupler::FlagUnisonOff);
    EXPECT_EQ(copy.destinationManual, 1);
    EXPECT_EQ(copy.keyShift, -12);
    EXPECT_EQ(copy.firstKey, 36);
    EXPECT_EQ(copy.lastKey, 96);
    EXPECT_EQ(copy.currentKey, 5);
    EXPECT_EQ(copy.links, source.links);
}

} // namespace
