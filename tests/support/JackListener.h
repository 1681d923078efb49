#pragma once
// A recorder on the test's own JACK server (JackDummyServer): a client with
// two input ports that keeps the loudest sample it heard. The test connects
// its ports as a user would connect a recorder or an effect by hand.
#include <atomic>
#include <string>

class JackListener {
public:
    explicit JackListener(const std::string& client = "recorder");
    ~JackListener();
    JackListener(const JackListener&) = delete;
    JackListener& operator=(const JackListener&) = delete;

    bool Ready() const { return client_ != nullptr; }
    // The full name of input `channel` (0 or 1).
    std::string Port(int channel) const;
    // The loudest absolute sample since the start or the last Reset.
    float Loudest() const { return loudest_.load(); }
    void Reset() { loudest_.store(0.0f); }

private:
    static int Process(unsigned frames, void* self);

    void* client_ = nullptr;
    void* ports_[2] = {};
    std::string name_;
    std::atomic<float> loudest_{0.0f};
};
