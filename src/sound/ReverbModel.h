#pragma once
// The internal reverb of one output port: the classic Schroeder-Moorer design
// of eight parallel low-pass-feedback combs followed by four series all-passes
// per channel, tuned for 44.1 kHz. Both banks hear the sum of both inputs; the
// right bank's delays are 23 samples longer, which spreads the image.
//
// The setters run on the GUI thread (port opening, the reverb dialog) while
// the port's audio thread keeps processing, so every live parameter is a
// relaxed atomic: each is a lone value, and a block rendered half with the old
// and half with the new settings is harmless. All delay memory is allocated
// by the constructor; processing allocates nothing and divides by nothing.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

class ReverbModel {
public:
    static constexpr int CombCount = 8;
    static constexpr int AllpassCount = 4;
    static constexpr int StereoSpread = 23;
    static constexpr int CombTuning[CombCount] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
    static constexpr int AllpassTuning[AllpassCount] = {556, 441, 341, 225};

    // Filters tuned, all-pass feedback 0.5, then wet 1.0, room size 0.84,
    // dry 0.0, damp 0.2, width 1.0 (scaled values), silent delay lines.
    ReverbModel();
    ~ReverbModel();
    ReverbModel(const ReverbModel&) = delete;
    ReverbModel& operator=(const ReverbModel&) = delete;

    // Empties every delay line and filter, as if just built; the settings
    // stay. Only while no thread processes (a port being opened).
    void Silence();

    // Each takes x in 0..1 (a setting in percent × 0.01). Values outside are
    // clamped and NaN counts as 0: a room size above 1 would make the combs'
    // feedback exceed 1 and the tail grow without bound.
    void SetRoomSize(float x); // roomSize = 0.28 x + 0.7
    void SetDamp(float x);     // damp = 0.4 x
    void SetWet(float x);      // wet = 3 x
    void SetDry(float x);      // dry = 2 x
    void SetWidth(float x);    // width = x

    // The setters, for an observer of what the settings windows apply and
    // in which order.
    enum class Setting { RoomSize, Damp, Wet, Dry, Width };
    // Called by each setter once its value is stored, with the model, the
    // setter and its argument; none unless installed (tests install one).
    // Setters run on the GUI thread only, never in the audio path, and so
    // does the observer. Answers the observer installed before.
    using SettingObserver = std::function<void(const ReverbModel&, Setting, float x)>;
    static SettingObserver SetSettingObserver(SettingObserver observer);

    // The scaled parameters and the two wet mixing factors derived from them.
    float GetRoomSize() const { return roomSize_.load(std::memory_order_relaxed); }
    float GetDamp() const { return damp_.load(std::memory_order_relaxed); }
    float GetWet() const { return wet_.load(std::memory_order_relaxed); }
    float GetDry() const { return dry_.load(std::memory_order_relaxed); }
    float GetWidth() const { return width_.load(std::memory_order_relaxed); }
    float GetWetMain() const { return wetMain_.load(std::memory_order_relaxed); }
    float GetWetCross() const { return wetCross_.load(std::memory_order_relaxed); }

    // One stereo frame. The output is never NaN and never denormal.
    void ProcessSample(float inLeft, float inRight, float* outLeft, float* outRight);
    // `frames` frames from two channel buffers into two others (the outputs
    // may be the inputs); the parameters are read once for the block.
    void Process(const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                 int frames);

private:
    struct Line {
        float* buffer = nullptr;
        int32_t length = 0;
        int32_t position = 0;
    };
    struct Comb : Line {
        float filterState = 0.0f;
    };
    struct Params {
        float feedback, damp, undamp, wetMain, wetCross, dry;
    };

    Params LoadParams() const;
    void Frame(const Params& p, float inLeft, float inRight, float* outLeft, float* outRight);
    // After a setter: the wet mix factors and the combs' coefficients.
    void Update();
    void Notify(Setting setting, float x) const;

    static constexpr float Gain = 0.015f;

    std::atomic<float> roomSize_{0.0f};
    std::atomic<float> damp_{0.0f};
    std::atomic<float> wet_{0.0f};
    std::atomic<float> wetMain_{0.0f};
    std::atomic<float> wetCross_{0.0f};
    std::atomic<float> dry_{0.0f};
    std::atomic<float> width_{0.0f};
    // The same for every comb, so kept once.
    std::atomic<float> combFeedback_{0.0f};
    std::atomic<float> combDamp_{0.0f};

    Comb combLeft_[CombCount];
    Comb combRight_[CombCount];
    Line allpassLeft_[AllpassCount];
    Line allpassRight_[AllpassCount];
    std::unique_ptr<float[]> memory_;
};
