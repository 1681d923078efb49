/*
 * Checks that switching the crescendo inhibitor leaves the organ's CrescendoOut flag alone and
 * instead posts one CrescOut command through the frame double. Delivering that command runs the
 * handler set up in SetUp, which inverts the flag and calls SetState again with the new value. The
 * flag then already matches, so that inner call posts nothing and no command loop forms. An
 * inhibitor with no organ only switches itself.
 */
#include "ControlTestSupport.h"
#include "EngineTestDoubles.h"

#include "foundation/OrgCommandIds.h"
#include "model/OrgCrescInhib.h"

#include <gtest/gtest.h>

namespace {

using namespace engine_doubles;

// The frame double plays the Cresc-out handler: invert the flag, then bring
// the inhibitor to it.
class CrescInhibTest : public OrganTest {
protected:
    void SetUp() override
    {
        OrganTest::SetUp();
        organ->CrescendoInhibitor = std::make_unique<OrgCrescInhib>();
        // Ids other than CrescOut are ignored, so only this command reaches the handler.
        frame.onCommand = [this](int id) {
            if (id != OrgCmd::CrescOut)
                return;
            organ->CrescendoOut = !organ->CrescendoOut;
            organ->CrescendoInhibitor->SetState(organ->CrescendoOut);
        };
    }
    OrgCrescInhib& Inhibitor() { return *organ->CrescendoInhibitor; }

    CommandFrame frame;
};

TEST_F(CrescInhibTest, DrawingPostsOneCrescOutCommandAndTheHandlerAgrees)
{
    // The return equals the state before the call, which is off here.
    EXPECT_FALSE(Inhibitor().SetState(true));
    EXPECT_EQ(frame.posted, std::vector<int>{OrgCmd::CrescOut});
    EXPECT_FALSE(organ->CrescendoOut) << "posted, not handled inside SetState";
    frame.Deliver();
    EXPECT_TRUE(organ->CrescendoOut);
    EXPECT_TRUE(Inhibitor().IsOnBit());
    EXPECT_TRUE(frame.posted.empty()) << "the handler's own SetState posts nothing";

    // Retracting clears the flag the same way.
    Inhibitor().SetState(false);
    frame.Deliver();
    EXPECT_FALSE(organ->CrescendoOut);
    EXPECT_FALSE(Inhibitor().IsOnBit());
    EXPECT_TRUE(frame.posted.empty());
    EXPECT_EQ(frame.handled, (std::vector<int>{OrgCmd::CrescOut, OrgCmd::CrescOut}));
}

TEST_F(CrescInhibTest, StateThatAlreadyMatchesCrescOutPostsNothing)
{
    Inhibitor().SetState(false);
    EXPECT_TRUE(frame.posted.empty());
    // The menu command inverted the flag first: the inhibitor only follows.
    organ->CrescendoOut = true;
    Inhibitor().SetState(true);
    EXPECT_TRUE(frame.posted.empty());
    EXPECT_TRUE(Inhibitor().IsOnBit());
}

TEST_F(CrescInhibTest, WithoutAnOrganItSwitchesWithoutPosting)
{
    // With theOrgan null there is nowhere to post. The last line restores it so the rest of the
    // fixture finds the organ again.
    theOrgan = nullptr;
    OrgCrescInhib loose;
    EXPECT_FALSE(loose.SetState(true));
    EXPECT_TRUE(loose.IsOnBit());
    EXPECT_TRUE(frame.posted.empty());
    theOrgan = organ.get();
}

} // namespace
