// The program's JACK clients while libjack frees them by itself: a client of
// the process that the program does not hear from is shut down, so that
// libjack's "server running" flag is clear while no shutdown notice came to
// the program's clients, and the next open deletes every client of the
// process. The program never closes nor asks a client after that, whichever
// thread opens and whichever closes. Under the address sanitizer a second
// free of a client is an error of its own.
#include "platform/JackClients.h"
#include "platform/JackLookup.h"

#include "support/JackDummyServer.h"
#include "support/Poll.h"
#include "support/TestNeeds.h"

#include <gtest/gtest.h>
#include <jack/jack.h>

#include <atomic>
#include <string>
#include <thread>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PELMORA_FREES_SEEN 1
#endif
#elif defined(__SANITIZE_ADDRESS__)
#define PELMORA_FREES_SEEN 1
#endif
#ifdef PELMORA_FREES_SEEN
#include <sanitizer/asan_interface.h>
#endif

namespace {

// Whether libjack deleted the client: the address sanitizer holds freed
// memory poisoned for a good while.
bool Deleted(jack_client_t* client)
{
#ifdef PELMORA_FREES_SEEN
    return __asan_address_is_poisoned(client) != 0;
#else
    (void)client;
    return false;
#endif
}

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
        ASSERT_EQ(ShutDownNotifications(jack_get_client_name(other)), 1);
        // libjack deletes it at the next open, with the others.
        ASSERT_TRUE(PollUntil([] { return shut.load(); }, 10000)) << "no shutdown of its own";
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
    const uint64_t era = JackClientsEra();
    ASSERT_NO_FATAL_FAILURE(ShutAnUnheardClient());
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

// The look-up client stays whole while a look-up is under way on one thread
// and the open of another begins the clean-up: the clean-up waits for the
// look-up to end (a while, bounded), and the next look-up has a client of
// its own again.
TEST_F(JackClientsJackThreads, ALookUpUnderWayEndsBeforeAnotherThreadsOpenDeletesItsClient)
{
#ifndef PELMORA_FREES_SEEN
    PELMORA_NEEDS(false, "the test build's address sanitizer, which sees a freed client");
#endif
    JackClient opened;
    std::atomic<bool> done{false};
    std::thread opener;
    jack_client_t* asked = nullptr;
    {
        JackLookup lookup;
        asked = lookup.Client();
        ASSERT_NE(asked, nullptr);
        const uint64_t era = JackClientsEra();
        ASSERT_NO_FATAL_FAILURE(ShutAnUnheardClient());
        opener = std::thread([&] {
            opened = JackClientOpen("FreesOpener", NoStart);
            done = true;
        });
        EXPECT_TRUE(PollUntil([&] { return JackClientsEra() != era; }, 10000))
            << "the open began no clean-up";
        // Well within the clean-up's patience, it neither deleted the client
        // nor went on to open the next one.
        EXPECT_FALSE(PollUntil([&] { return done || Deleted(asked); }, JackAskingPatienceMs / 4))
            << "the client went under the look-up";
        EXPECT_STREQ(jack_get_client_name(asked), "Pelmora look-up");
    }
    opener.join();
    EXPECT_TRUE(Deleted(asked)) << "libjack kept the client";
    ExpectAWorkingClient(opened);
    JackLookup again;
    EXPECT_NE(again.Client(), nullptr);
}

} // namespace
