// The handshake between loading and the audio threads, with real threads: a
// plug-in is never closed while a thread is inside it, and no plug-in is
// called while a slot changes.
#include "sound/VstHost.h"

#include "VstTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using vst_test::TestPlugin;
using vst_test::VariantPath;

// Four audio threads, one per port, each running its port's chain stage
// block after block until stopped.
class Ports {
public:
    explicit Ports(VstHost& host)
    {
        for (int port = 0; port < VstHost::SlotCount; ++port)
            threads_.emplace_back([this, &host, port] {
                std::vector<float> buffers[4];
                for (auto& b : buffers)
                    b.assign(256, 0.0f);
                float* in[2] = {buffers[0].data(), buffers[1].data()};
                float* out[2] = {buffers[2].data(), buffers[3].data()};
                while (!stop_) {
                    if (host.ProcessPort(port, in, out, 256))
                        ++processed_[port];
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
                }
            });
    }
    ~Ports()
    {
        stop_ = true;
        for (auto& t : threads_)
            t.join();
    }
    int Processed(int port) const { return processed_[port]; }

private:
    std::atomic<bool> stop_{false};
    std::atomic<int> processed_[VstHost::SlotCount] = {};
    std::vector<std::thread> threads_;
};

void Wait(const std::function<bool()>& done)
{
    for (int i = 0; i < 2000 && !done(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TEST(VstHostThreads, UnloadingWaitsForThePluginToLeaveItsBlock)
{
    vst_test::UseProbe();
    TestPlugin waits(VariantPath("waits"));
    TestPlugin gain(VariantPath("gain"));
    waits.Release(false);
    VstHost host;
    ASSERT_EQ(host.LoadEffect(0, VariantPath("gain")), "");
    ASSERT_EQ(host.LoadEffect(1, VariantPath("waits")), "");
    host.chainEnabled = true;
    Ports ports(host);
    Wait([&] { return waits.Inside() && ports.Processed(0) > 0; });
    ASSERT_TRUE(waits.Inside());

    std::atomic<bool> returned{false};
    std::thread unload([&] {
        host.UnloadEffect(1);
        returned = true;
    });
    Wait([&] { return host.unloading.load(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(returned) << "the plug-in is still inside processReplacing";
    // While a slot changes, no plug-in is called, not even the one of port 0.
    const int before = gain.ProcessCalls();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(gain.ProcessCalls(), before);
    waits.Release(true);
    unload.join();
    EXPECT_TRUE(returned);
    EXPECT_EQ(host.GetEffect(1), nullptr);
    EXPECT_FALSE(host.unloading);
    const int after = ports.Processed(0);
    Wait([&] { return ports.Processed(0) > after; });
    EXPECT_GT(ports.Processed(0), after) << "port 0 runs its plug-in again";

    // Reloading and resetting while the ports run.
    ASSERT_EQ(host.LoadEffect(3, VariantPath("no_editor")), "");
    host.ResetEffects();
    host.UnloadEffect(3);
    // Over all of it the plug-in heard only what the host sends (never a
    // request for its chunk).
    for (const std::string& line : gain.Log()) {
        const int opcode = std::stoi(line.substr(line.find(' ') + 1));
        EXPECT_TRUE(line.rfind("host", 0) == 0 || opcode <= 1 || (opcode >= 10 && opcode <= 12)) << line;
    }
}

} // namespace
