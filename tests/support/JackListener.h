#pragma once
// A recorder on the test's own JACK server (JackDummyServer): a client with
// two input ports that keeps the loudest sample it heard and, when asked,
// records a stretch of both inputs. The test connects its ports as a user
// would connect a recorder or an effect by hand. Its client follows the
// program's rules (platform/JackClients.h), as JackMidiStandIn's does.
#include "platform/JackCallbackGate.h"
#include "support/HeardSound.h"

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

class JackListener {
public:
    explicit JackListener(const std::string& client = "recorder");
    ~JackListener();
    JackListener(const JackListener&) = delete;
    JackListener& operator=(const JackListener&) = delete;

    bool Ready() const { return client_.client != nullptr; }
    // The full name of input `channel` (0 or 1).
    std::string Port(int channel) const;
    // The loudest absolute sample since the start or the last Reset.
    float Loudest() const { return loudest_.load(); }
    void Reset() { loudest_.store(0.0f); }

    // Records the next `frames` frames of both inputs from the next cycle on,
    // dropping an earlier recording. The test waits for TakeDone with a
    // bounded poll (pumping events where a frame runs) and then reads Take.
    void StartTake(size_t frames);
    // Ends the recording at `frames` frames, or at what it has taken when
    // that is more: a test that learns only while it records how long its
    // recording must be (it waits for something the machine takes its time
    // for) starts a long one and ends it so. It takes no lock, so that no
    // cycle of the recording is lost to it.
    void EndTake(size_t frames);
    bool TakeDone() const;
    // The frames of the recording taken so far, whole cycles at a time: a
    // test that changes the sound while it records knows where in the
    // recording its change falls (from that cycle's end on).
    size_t Taken() const { return taken_.load(std::memory_order_acquire); }
    // What was recorded; empty until the recording is complete.
    StereoTake Take() const;
    // The server's sample rate, in frames per second.
    double Rate() const { return rate_; }

private:
    static int Process(unsigned frames, void* gate);

    JackClient client_;
    JackCallbackGate* gate_ = nullptr;
    void* ports_[2] = {};
    std::string name_;
    std::atomic<float> loudest_{0.0f};
    // The recording: the process callback writes it only while it holds the
    // lock, which it merely tries, so that it never waits for the test; a
    // cycle that finds the lock held is lost to the recording, so only
    // StartTake (before the recording starts) and Take (after it ended) take
    // the lock. The buffers keep their size from StartTake on; `length_` is
    // where the recording ends.
    mutable std::mutex takeLock_;
    std::vector<float> take_[2];
    std::atomic<size_t> length_{0};
    std::atomic<size_t> taken_{0};
    double rate_ = 44100.0;
};

// Connects `listener`'s two inputs to `ports` (the program's left and right
// outputs); false when a connection fails.
bool ListenTo(JackListener& listener, const std::vector<std::string>& ports);
