/*
 * Checks AudioEndpointList over FakeAlsa: which hints become output endpoints and how their names
 * are built. It also checks that out-of-range indices give empty strings, and that reading the id
 * and name of one index reads its description hint once.
 */
#include "audio/AudioEndpointList.h"

#include "FakeAlsa.h"

#include <gtest/gtest.h>

namespace {

TEST(AudioEndpointList, ListsOwnDevicesWithTheirDescriptions)
{
    FakeAlsa alsa;
    alsa.Add("hw:CARD=PCH,DEV=0").description = "HDA Intel PCH\nALC892 Analog";
    // Hints with these names are left out, as is the one marked Input; the one marked Output and
    // the one without a description stay.
    for (const char* route : {"null", "default", "sysdefault:CARD=PCH", "pulse", "jack", "lavrate", "samplerate",
                              "speexrate", "upmix", "vdownmix"})
        alsa.Add(route);
    alsa.Add("hw:CARD=Mic,DEV=0").ioid = "Input";
    alsa.Add("front:CARD=PCH,DEV=0").ioid = "Output";
    alsa.Add("usbout").description.reset();

    AudioEndpointList list;
    ASSERT_TRUE(list.Enumerate());
    ASSERT_EQ(list.GetCount(), 3u);
    EXPECT_EQ(list.GetId(0), "hw:CARD=PCH,DEV=0");
    // The description's newline becomes a comma and a space; a hint without a description is named
    // n/a.
    EXPECT_EQ(list.GetFriendlyName(0), "HDA Intel PCH, ALC892 Analog");
    EXPECT_EQ(list.GetId(1), "front:CARD=PCH,DEV=0");
    EXPECT_EQ(list.GetFriendlyName(1), "Fake front:CARD=PCH,DEV=0");
    EXPECT_EQ(list.GetId(2), "usbout");
    EXPECT_EQ(list.GetFriendlyName(2), "n/a");
    // An index at or beyond the count selects nothing.
    EXPECT_EQ(list.GetId(3), "");
    EXPECT_EQ(list.GetFriendlyName(3), "");
    EXPECT_EQ(list.GetFriendlyName(99), "");
}

TEST(AudioEndpointList, SelectsOneIndexOnceAndAnotherAfreshAfterEnumerate)
{
    FakeAlsa alsa;
    alsa.Add("a");
    alsa.Add("b");
    AudioEndpointList list;
    EXPECT_EQ(list.GetId(0), ""); // nothing before a list is read
    ASSERT_TRUE(list.Enumerate());
    EXPECT_EQ(list.GetId(0), "a");
    EXPECT_EQ(list.GetFriendlyName(0), "Fake a");
    EXPECT_EQ(list.GetId(0), "a");
    // HintReads counts reads of device 0's DESC hint; asking for index 0 again after its name
    // reads nothing new.
    EXPECT_EQ(alsa.HintReads(0, "DESC"), 1); // id then name: one selection
    EXPECT_EQ(list.GetFriendlyName(1), "Fake b");
    EXPECT_EQ(list.GetId(0), "a");
    EXPECT_EQ(alsa.HintReads(0, "DESC"), 2); // another index in between selects again

    // Enumerating again forgets the old list and the selection.
    alsa.Change([](std::vector<FakeAlsaDevice>& devices) {
        devices.erase(devices.begin());
        devices[0].description = "Renamed";
    });
    ASSERT_TRUE(list.Enumerate());
    EXPECT_EQ(list.GetCount(), 1u);
    EXPECT_EQ(list.GetId(0), "b");
    EXPECT_EQ(list.GetFriendlyName(0), "Renamed");
    EXPECT_EQ(list.GetId(1), "");
}

} // namespace
