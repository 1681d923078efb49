#include "sound/RenderBlock.h"

#include "RenderTestSupport.h"
#include "midi/MidiCriticalSection.h"
#include "model/OrgEnclosure.h"
#include "model/OrgManual.h"
#include "model/OrgStop.h"
#include "model/OrgTremulant.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

// Two ports render on their own threads while two players press and release
// keys and the GUI moves the reverb, a tremulant, an enclosure and the fine
// tune; afterwards every voice is back in the pool.
TEST(RenderThreads, PortsRenderWhilePlayersAndTheGuiChangeThings)
{
    for (bool pooled : {false, true}) {
        SCOPED_TRACE(pooled ? "pooled" : "inline");
        render_test::Organ o(3);
        o.sound->multiThread = pooled;
        o.sound->internalReverb = true;
        o.sound->ports[1].flags = SoundPort::Active;
        o.organ.FirstManual = o.organ.LastManual = 2;
        o.organ.Tremulants.push_back(std::make_unique<OrgTremulant>());
        o.organ.Enclosures.push_back(std::make_unique<OrgEnclosure>());
        OrgTremulant& tremulant = *o.organ.Tremulants[0];
        OrgEnclosure& enclosure = *o.organ.Enclosures[0];
        for (int g = 1; g <= 2; ++g) {
            OrgWindchest& chest = *o.organ.Windchests[size_t(g)];
            chest.NumberOfTremulants = chest.NumberOfEnclosures = 1;
        }
        o.organ.Manuals[1].outPort = 0;
        o.organ.Manuals[2].outPort = 1;
        OrgStop stops[2];
        for (int s = 0; s < 2; ++s) {
            stops[s].WindchestGroup = static_cast<int16_t>(s + 1);
            stops[s].voiceSlot.assign(8, nullptr);
            stops[s].soundingMark.assign(8, 0);
        }
        auto block = PipeSamplePtr(MakeSustainedTestSample());

        std::atomic<bool> running{true};
        const auto port = [&](int index) {
            std::vector<float> out(2 * 256);
            while (running.load())
                RenderBlock(out.data(), 256, o.sound->ports[index]);
        };
        const auto player = [&](int manual) {
            for (int round = 0; round < 300; ++round) {
                MidiLock lock;
                block->PlayPipe(round % 3 ? 100 : 0, round % 8, stops[round % 2],
                                o.organ.Manuals[manual]);
            }
            MidiLock lock;
            for (int s = 0; s < 2; ++s)
                for (int p = 0; p < 8; ++p)
                    block->PlayPipe(0, p, stops[s], o.organ.Manuals[manual]);
        };
        std::thread render0(port, 0), render1(port, 1);
        std::thread gui([&] {
            for (int i = 0; running.load(); ++i) {
                o.sound->ports[i % 2].reverb.SetRoomSize(float(i % 100) / 100);
                o.sound->ports[i % 2].reverb.SetWet(float(i % 70) / 100);
                tremulant.state ^= OrgDrawstop::StateOn;
                tremulant.Period = 150 + i % 300;
                enclosure.value = i % 128;
                enclosure.minimumLevel = static_cast<int16_t>(i % 100);
                SetFineTuneCents(i % 400 - 200);
                std::this_thread::yield();
            }
        });
        std::thread a(player, 1), b(player, 2);
        a.join();
        b.join();
        // Let the tails end (a few seconds at most, even under the sanitizer).
        for (int i = 0; i < 20000 && o.sound->voicesInUse.load() > 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        running = false;
        render0.join();
        render1.join();
        gui.join();
        SetFineTuneCents(0);
        EXPECT_EQ(o.sound->voicesInUse, 0);
    }
}

} // namespace
