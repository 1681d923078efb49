#include "support/JackMidiTools.h"

#include "midi/OrgMidi.h"
#include "support/JackDummyServer.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int SampleRate = 44100; // JackDummyServer's default

// What the tool prints, once it has ended; nothing when it had to be
// stopped, as what it printed until then is a list cut short (one of the
// program's two outputs, or none). A loaded machine makes one run take ten
// seconds; one that takes twice that has mostly lost its request to the
// server, and the callers, which look again until JackWaitMs, start another.
std::string ReadCommand(const std::vector<std::string>& argv)
{
    ChildProcess child(argv);
    if (!child.Started())
        return std::string();
    const auto end = Clock::now() + std::chrono::milliseconds(JackWaitMs / 3);
    while (!child.Exited() && Clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (!child.Exited()) {
        child.Stop(SIGKILL);
        return std::string();
    }
    return child.Output();
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

std::string Samples(int ms)
{
    return std::to_string(static_cast<long long>(ms) * SampleRate / 1000);
}

bool IsHexByte(const std::string& token)
{
    return token.size() == 2 && std::isxdigit(static_cast<unsigned char>(token[0])) &&
           std::isxdigit(static_cast<unsigned char>(token[1]));
}

} // namespace

bool WaitForJackPort(const std::string& name, int timeoutMs)
{
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        for (const std::string& line : Lines(ReadCommand({"jack_lsp"})))
            if (line == name)
                return true;
        if (Clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

bool ConnectJackPorts(const std::string& from, const std::string& to)
{
    // As ReadCommand: a run that has not ended after a third of the wait has
    // mostly lost its request, and another is started; one stopped late may
    // have made the connection all the same, which the listing then shows.
    const auto end = Clock::now() + std::chrono::milliseconds(JackWaitMs);
    while (Clock::now() < end) {
        ChildProcess child({"jack_connect", from, to});
        if (!child.Started())
            return false;
        const auto runEnd = Clock::now() + std::chrono::milliseconds(JackWaitMs / 3);
        while (!child.Exited() && Clock::now() < runEnd)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        if (child.Exited() && child.ExitCode() == 0)
            return true;
        child.Stop(SIGKILL);
        const std::vector<std::string> peers = JackPortConnections(from);
        if (std::find(peers.begin(), peers.end(), to) != peers.end())
            return true;
    }
    return false;
}

namespace {

// The peers of each of `ports` in one listing of `jack_lsp -c`, which prints
// each port at the line start, its peers indented: one run of the tool, so
// that ports read together are seen at one moment, and a run stopped on a
// loaded machine leaves none of them half read.
std::vector<std::vector<std::string>> PeersOf(const std::vector<std::string>& ports)
{
    std::vector<std::vector<std::string>> peers(ports.size());
    std::vector<std::string>* inside = nullptr;
    for (const std::string& line : Lines(ReadCommand({"jack_lsp", "-c"}))) {
        if (line.empty())
            continue;
        if (line[0] != ' ' && line[0] != '\t') {
            const auto at = std::find(ports.begin(), ports.end(), line);
            inside = at == ports.end() ? nullptr : &peers[size_t(at - ports.begin())];
            continue;
        }
        if (inside)
            inside->push_back(line.substr(line.find_first_not_of(" \t")));
    }
    return peers;
}

} // namespace

std::vector<std::string> JackPortConnections(const std::string& port)
{
    return PeersOf({port})[0];
}

std::string FindJackPort(const std::string& part)
{
    for (const std::string& line : Lines(ReadCommand({"jack_lsp"})))
        if (line.find(part) != std::string::npos)
            return line;
    return std::string();
}

// --- jack_midi_dump ---

JackMidiDump::JackMidiDump(const std::string& client) : client_(client)
{
    // Line-buffered: the tool's output goes into a pipe, which stdio would
    // otherwise fill in blocks.
    child_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{"stdbuf", "-oL", "jack_midi_dump", client_});
    ready_ = child_->Started() && WaitForJackPort(Port());
}

JackMidiDump::~JackMidiDump()
{
    // The tool closes its client only on SIGINT. Ended by SIGTERM, it left
    // the server (which runs synchronously) waiting for it each cycle until
    // it gave up on it: the next client to open or close waited 100 s and
    // more.
    if (child_)
        child_->Stop(SIGINT);
}

std::vector<JackMidiBytes> JackMidiDump::Messages()
{
    // Each message is one line: a time, a colon, the bytes in hexadecimal,
    // then their description.
    std::vector<JackMidiBytes> messages;
    const std::string& text = child_->Output();
    const size_t complete = text.rfind('\n');
    if (complete == std::string::npos)
        return messages;
    for (const std::string& line : Lines(text.substr(0, complete))) {
        const size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        std::istringstream in(line.substr(colon + 1));
        JackMidiBytes bytes;
        std::string token;
        while (in >> token && IsHexByte(token))
            bytes.push_back(static_cast<uint8_t>(std::stoi(token, nullptr, 16)));
        if (!bytes.empty())
            messages.push_back(bytes);
    }
    if (skipped_ >= messages.size())
        return {};
    return std::vector<JackMidiBytes>(messages.begin() + static_cast<long>(skipped_),
                                      messages.end());
}

bool JackMidiDump::ShowsMarker(const JackMidiBytes& marker, std::vector<JackMidiBytes>* before)
{
    std::vector<JackMidiBytes> messages = Messages();
    const auto at = std::find(messages.begin(), messages.end(), marker);
    if (at == messages.end())
        return false;
    if (before)
        *before = std::vector<JackMidiBytes>(messages.begin(), at);
    return true;
}

void JackMidiDump::Clear()
{
    skipped_ += Messages().size();
}

// --- jack_midiseq ---

JackMidiSequencer::JackMidiSequencer(const std::string& client, int note, int startMs, int lengthMs,
                                     int loopMs)
    : client_(client), note_(note), startMs_(startMs), lengthMs_(lengthMs), loopMs_(loopMs)
{
}

JackMidiSequencer::~JackMidiSequencer()
{
    Stop();
}

bool JackMidiSequencer::Start()
{
    Stop();
    child_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{"jack_midiseq", client_, Samples(loopMs_), Samples(startMs_),
                                 std::to_string(note_), Samples(lengthMs_)});
    return child_->Started() && WaitForJackPort(Port());
}

void JackMidiSequencer::Stop()
{
    if (child_)
        child_->Stop(SIGTERM);
    child_.reset();
}

// --- a keyboard of the test's own ---

JackMidiKeys::JackMidiKeys(const std::string& client)
    : out_(client, "out", JackMidiStandIn::Direction::Sends), error_(out_.Error())
{
    if (!out_.Ready())
        return;
    if (!WaitForJackPort(Port())) {
        error_ = "the server did not list " + Port() + " within " +
                 std::to_string(JackWaitMs / 1000) + " s; it listed:\n" + JackConnections();
        return;
    }
    ready_ = true;
}

JackMidiKeys::~JackMidiKeys() = default;

bool JackMidiKeys::ConnectTo(const std::vector<std::string>& to)
{
    if (!ready_)
        return false;
    for (const std::string& port : to)
        if (!ConnectJackPorts(Port(), port))
            return false;
    // jack_connect returns once the server made the connection; the bounded
    // look only guards against a server that lost it.
    const auto end = Clock::now() + std::chrono::milliseconds(JackWaitMs);
    for (;;) {
        const std::vector<std::string> peers = JackPortConnections(Port());
        if (std::all_of(to.begin(), to.end(), [&](const std::string& port) {
                return std::find(peers.begin(), peers.end(), port) != peers.end();
            }))
            return true;
        if (Clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void JackMidiKeys::Send(const JackMidiBytes& message)
{
    if (ready_)
        out_.Send(message);
}

std::vector<std::string> JackPlaybackFeeders(const std::string& prefix)
{
    std::vector<std::string> feeders;
    for (const std::vector<std::string>& peers : PeersOf({"system:playback_1", "system:playback_2"}))
        for (const std::string& peer : peers)
            if (peer.rfind(prefix, 0) == 0)
                feeders.push_back(peer);
    return feeders;
}

std::vector<std::string> JackPlaybackPeers(const std::string& client, int timeoutMs)
{
    std::vector<std::string> peers;
    for (int waited = 0;; waited += 20) {
        peers = JackPlaybackFeeders(client + ":");
        if (peers.size() >= 2 || waited >= timeoutMs)
            return peers;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

std::vector<float> JackRecord(const std::vector<std::string>& ports, int seconds,
                              const std::string& folder)
{
    const std::string path = folder + "/jack_rec.wav";
    std::remove(path.c_str());
    std::vector<std::string> argv{"jack_rec", "-f", path, "-d", std::to_string(seconds),
                                  "-b",       "16"};
    argv.insert(argv.end(), ports.begin(), ports.end());
    ChildProcess rec(argv);
    if (!rec.Started())
        return {};
    for (int waited = 0; !rec.Exited() && waited < 1000 * seconds + JackWaitMs; waited += 20)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    const size_t data = bytes.find("data");
    std::vector<float> frames;
    for (size_t at = data == std::string::npos ? bytes.size() : data + 8; at + 1 < bytes.size();
         at += 2) {
        int16_t sample;
        std::memcpy(&sample, bytes.data() + at, 2);
        frames.push_back(static_cast<float>(sample) / 32768.0f);
    }
    return frames;
}

std::string ListedInputs(const OrgMidi& midi)
{
    std::string names;
    for (int i = 0; i < midi.InputCount(); ++i)
        names += (i ? ", " : "") + std::string(midi.GetInputName(i).utf8_str());
    return names;
}

std::string KeyEchoFaults(const std::vector<JackMidiBytes>& heard, uint8_t status,
                          const std::vector<uint8_t>& played)
{
    std::vector<JackMidiBytes> echo;
    for (const JackMidiBytes& message : heard)
        if (message.size() == 3 && message[0] == status)
            echo.push_back(message);
    std::ostringstream faults;
    size_t at = 0;
    for (size_t i = 0; i < played.size(); ++i) {
        const uint8_t note = played[i];
        const bool pressed = at < echo.size() && echo[at] == JackMidiBytes{status, note, 64};
        at += pressed ? 1 : 0;
        int releases = 0;
        for (; at < echo.size() && echo[at] == JackMidiBytes{status, note, 0}; ++at)
            ++releases;
        if (!pressed || releases != 1)
            faults << "key " << i + 1 << " of " << played.size() << " (note " << int{note}
                   << "): " << (pressed ? "pressed" : "its press lost") << ", " << releases
                   << " releases\n";
    }
    for (; at < echo.size(); ++at)
        faults << "unexpected: " << int{echo[at][0]} << " " << int{echo[at][1]} << " "
               << int{echo[at][2]} << "\n";
    return faults.str();
}
