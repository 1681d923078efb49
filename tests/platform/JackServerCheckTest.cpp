// The check every test against JACK makes first: that the clients it starts
// reach the server it started, and no other server of the machine.
#include "support/ChildProcess.h"
#include "support/JackDummyServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>

namespace {

// What `argv` printed once it ended.
std::string OutputOfTool(const std::vector<std::string>& argv)
{
    ChildProcess child(argv);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (child.Started() && !child.Exited() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return child.Output();
}

TEST(JackServerCheckJack, AClientThatWouldReachAnotherServerIsCaughtAndNamed)
{
    JackDummyServer first;
    PELMORA_REQUIRE_JACK(first);
    {
        JackDummyServer second;
        PELMORA_REQUIRE_JACK(second);
        ASSERT_NE(first.Name(), second.Name());
        // The environment names the second server now.
        EXPECT_NE(first.NotReached().find("names " + second.Name()), std::string::npos)
            << first.NotReached();
    }
    EXPECT_EQ(first.NotReached(), "") << "the second server gave the name back";

    // Another server under the first one's name would not carry its mark.
    std::string mark;
    std::istringstream aliases(OutputOfTool({"jack_lsp", "-A", "system:capture_1"}));
    for (std::string line; std::getline(aliases, line);)
        if (line.find("pelmora-server-") != std::string::npos)
            mark = line.substr(line.find_first_not_of(' '));
    ASSERT_FALSE(mark.empty());
    OutputOfTool({"jack_alias", "-u", "system:capture_1", mark});
    EXPECT_NE(first.NotReached().find("another JACK server"), std::string::npos)
        << first.NotReached();
}

} // namespace
