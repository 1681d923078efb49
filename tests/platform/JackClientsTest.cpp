// The program's JACK clients while libjack frees them by itself: a client of
// the process that the program does not hear from is shut down, so that
// libjack's "server running" flag is clear while no shutdown notice came to
// the program's clients, and the next open deletes every client of the
// process. The program never closes nor asks a client after that, whichever
// thread opens and whichever closes. Under the address sanitizer a second
// free of a client is an error of its own.
#include "platform/JackClients.h"

#include "support/JackDummyServer.h"
#include "support/Poll.h"

#include <gtest/gtest.h>
#include <jack/jack.h>

#include <atomic>
#include <string>
#include <thread>

namespace {

constexpr jack_options_t NoStart = JackNoStartServer;

class JackClientsJackThreads : public ::testing::Test {
protected:
    void SetUp() override
    {
        PELMORA_REQUIRE_JACK(server_);
        for (JackClient& client : held_) {
            client = JackClientOpen(("Frees" + std::to_string(&client - held_)).c_str(), NoStart);
            ASSERT_TRUE(client);
        }
    }
    void TearDown() override
    {
        for (JackClient& client : held_)
            JackClientClose(client);
    }

    // A client of the process opened past the program, as a library the
    // program loads might, is shut down: libjack's flag is clear, and none
    // of the program's clients had a notice.
    void ShutAnUnheardClient()
    {
        static std::atomic<bool> shut;
        shut = false;
        jack_client_t* other = jack_client_open("FreesUnheard", NoStart, nullptr);
        ASSERT_NE(other, nullptr);
        jack_on_info_shutdown(
            other, [](jack_status_t, const char*, void*) { shut = true; }, nullptr);
        const uint64_t era = JackClientsEra();
        ASSERT_EQ(ShutDownNotifications(jack_get_client_name(other)), 1);
        ASSERT_TRUE(PollUntil([] { return shut.load(); }, 10000)) << "no shutdown of its own";
        // libjack deletes it at the next open, with the others.
        ASSERT_EQ(JackClientsEra(), era) << "the program heard of it";
    }

    // An open after the clean-up gives a client that works and closes.
    static void ExpectAWorkingClient(JackClient client)
    {
        ASSERT_TRUE(client);
        EXPECT_TRUE(JackClientUsable(client));
        const char** ports = jack_get_ports(client.client, "system:", nullptr, 0);
        EXPECT_NE(ports, nullptr) << "the new client's server answers nothing";
        jack_free(ports);
        JackClientClose(client);
    }

    JackDummyServer server_;
    JackClient held_[2];
};

TEST_F(JackClientsJackThreads, AnOpenOnAnotherThreadThatDeletesEveryClientRacesTheirCloses)
{
    ASSERT_NO_FATAL_FAILURE(ShutAnUnheardClient());
    const uint64_t era = JackClientsEra();
    JackClient opened;
    std::thread opener([&] { opened = JackClientOpen("FreesOpener", NoStart); });
    JackClientClose(held_[0]);
    opener.join();
    // Whichever came first, the open deleted this one.
    EXPECT_FALSE(JackClientUsable(held_[1]));
    JackClientClose(held_[1]);
    EXPECT_NE(JackClientsEra(), era);
    ExpectAWorkingClient(opened);
}

TEST_F(JackClientsJackThreads, ANoticeAfterAnOpenThatDeletedEveryClientRetiresOnlyTheLiving)
{
    ASSERT_NO_FATAL_FAILURE(ShutAnUnheardClient());
    JackClient opened = JackClientOpen("FreesOpener", NoStart);
    ASSERT_TRUE(opened);
    // Now a notice to a client the program hears ends that client's era;
    // the next open closes the clients of ended eras that libjack still has.
    const uint64_t era = JackClientsEra();
    ASSERT_EQ(ShutDownNotifications(jack_get_client_name(opened.client)), 1);
    ASSERT_TRUE(PollUntil([&] { return JackClientsEra() != era; }, 10000)) << "no notice";
    ExpectAWorkingClient(JackClientOpen("FreesAfter", NoStart));
    JackClientClose(opened);
}

} // namespace
