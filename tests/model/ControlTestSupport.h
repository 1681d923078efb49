#pragma once
// Shared pieces of the control tests: an organ model with three layouts, a
// redraw sink that records what is posted, and reversible pistons that record
// how they were lit.
#include "files/OrgFile.h"
#include "model/OrgControl.h"
#include "model/OrgControlHooks.h"
#include "model/OrgDrawstop.h"
#include "model/OrgPistonLink.h"
#include "model/OrgRedrawSink.h"
#include "support/RecordingRedrawSink.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <vector>

class FakePiston : public OrgPistonLink {
public:
    explicit FakePiston(OrgControl* t) : target(t) {}
    OrgControl* GetTarget() override { return target; }
    void SetLit(bool on) override { lit = on; }
    void PostRedraw() override { ++redraws; }

    OrgControl* target;
    bool lit = false;
    int redraws = 0;
};

// A test with a loaded organ of three layouts (layout 0 current), the redraw
// sink installed and the organ's reversible pistons in `pistons`.
class OrganTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        organ = std::make_unique<OrgFile>();
        organ->NLay = 3;
        organ->CurrLay = 0;
        theOrgan = organ.get();
        ControlHooks().forEachReversiblePiston =
            [this](const std::function<void(OrgPistonLink&)>& visit) {
                for (FakePiston& piston : pistons)
                    visit(piston);
            };
    }
    void TearDown() override { organ.reset(); }

    std::unique_ptr<OrgFile> organ;
    RecordingRedrawSink sink;
    std::deque<FakePiston> pistons;
};

// Moves the organ's crescendo to `step` (0 at rest).
inline void SetCrescendo(OrgFile& organ, int step)
{
    organ.Crescendo.value = step;
}

// The smallest displayed control: OrgDispControl with its base bodies.
class PlainDispControl : public OrgDispControl {
public:
    bool Paint(int, int, OrgCanvas*) override { return false; }
};

// Every field of the control, font and drawstop parts is equal.
inline void ExpectSameDrawstop(const OrgDrawstop& a, const OrgDrawstop& b)
{
    EXPECT_EQ(a.flags, b.flags);
    EXPECT_EQ(a.number, b.number);
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.value, b.value);
    EXPECT_EQ(a.fontName, b.fontName);
    EXPECT_EQ(a.xSize, b.xSize);
    EXPECT_EQ(a.size, b.size);
    EXPECT_EQ(a.ySpacing, b.ySpacing);
    EXPECT_EQ(a.bold, b.bold);
    EXPECT_EQ(a.italic, b.italic);
    EXPECT_EQ(a.graved, b.graved);
    EXPECT_EQ(a.underline, b.underline);
    EXPECT_EQ(a.textColour, b.textColour);
    EXPECT_EQ(a.engraveColour, b.engraveColour);
    EXPECT_EQ(a.displayed, b.displayed);
    EXPECT_EQ(a.manualIndex, b.manualIndex);
    EXPECT_EQ(a.shortcutKey, b.shortcutKey);
    EXPECT_EQ(a.rect.x, b.rect.x);
    EXPECT_EQ(a.rect.y, b.rect.y);
    EXPECT_EQ(a.rect.width, b.rect.width);
    EXPECT_EQ(a.rect.height, b.rect.height);
    EXPECT_EQ(a.row, b.row);
    EXPECT_EQ(a.column, b.column);
    EXPECT_EQ(a.savedRow, b.savedRow);
    EXPECT_EQ(a.savedColumn, b.savedColumn);
    EXPECT_EQ(a.caption, b.caption);
    EXPECT_EQ(a.midiKey, b.midiKey);
    EXPECT_EQ(a.midiKey2, b.midiKey2);
    EXPECT_EQ(a.midiChannel, b.midiChannel);
    EXPECT_EQ(a.midiType, b.midiType);
    EXPECT_EQ(a.midiInvert, b.midiInvert);
    EXPECT_EQ(a.feedback, b.feedback);
    EXPECT_EQ(a.displayedPerLayout, b.displayedPerLayout);
    EXPECT_EQ(a.layoutRows, b.layoutRows);
    EXPECT_EQ(a.layoutColumns, b.layoutColumns);
    EXPECT_EQ(a.state, b.state);
    EXPECT_EQ(a.invertedDisplay, b.invertedDisplay);
    EXPECT_EQ(a.hidden, b.hidden);
    EXPECT_EQ(a.imageNum, b.imageNum);
    EXPECT_EQ(a.buttonStyle, b.buttonStyle);
    EXPECT_EQ(a.crescendoMask, b.crescendoMask);
    EXPECT_EQ(a.links, b.links);
}
