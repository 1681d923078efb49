#pragma once
// The test plug-ins (tests/sound/plugins) as the host's tests use them: the
// file of each variant, and a handle of the test's own on a loaded one to read
// its log and steer it through its exported functions.
#include "BuildPaths.h"
#include "platform/SharedLibrary.h"
#include "sound/VstHost.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace vst_test {

inline std::string VariantPath(const std::string& variant)
{
    return std::string(PELMORA_TEST_VST_DIR) + "/test_" + variant + ".so";
}

// Every host in a test tries plug-ins through the probe program first.
inline void UseProbe()
{
    VstHost::SetProbePath(PELMORA_VST_PROBE);
}

inline std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The test's own hold on a variant (or a copy of one): the library stays the
// same instance when the host loads the same file, and outlives the host's.
class TestPlugin {
public:
    explicit TestPlugin(const std::string& file) : path(file)
    {
        EXPECT_TRUE(library_.Open(path)) << library_.Error();
        Call<void (*)()>("TestEffectReset")();
        ClearLog();
    }
    std::vector<std::string> Log() const { return Lines(Call<const char* (*)()>("TestEffectLog")()); }
    void ClearLog() const { Call<void (*)()>("TestEffectClearLog")(); }
    long Ask(int opcode, void* text = nullptr) const { return Call<long (*)(int, void*)>("TestEffectAsk")(opcode, text); }
    bool Inside() const { return Call<int (*)()>("TestEffectInside")() != 0; }
    void Release(bool release) const { Call<void (*)(int)>("TestEffectRelease")(release ? 1 : 0); }
    bool WorkerRunning() const { return Call<int (*)()>("TestEffectWorkerRunning")() != 0; }
    int ProcessCalls() const { return Call<int (*)()>("TestEffectProcessCalls")(); }
    void Reset() const { Call<void (*)()>("TestEffectReset")(); }

    const std::string path;

private:
    template <typename F>
    F Call(const char* name) const
    {
        auto function = reinterpret_cast<F>(library_.Symbol(name));
        if (function == nullptr)
            throw std::runtime_error(std::string("test plug-in lacks ") + name);
        return function;
    }
    SharedLibrary library_;
};

// What the host sends a plug-in it opens, in order.
inline std::vector<std::string> OpeningCalls()
{
    return {"effect 0 0 0 0",  "effect 10 0 0 44100", "effect 11 0 11025 0", "effect 12 0 1 0",
            "effect 12 0 0 0", "effect 11 0 1024 0",  "effect 12 0 1 0"};
}

} // namespace vst_test
