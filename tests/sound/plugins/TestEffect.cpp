// A small VST 2 effect for the host's tests, built on the host's own header.
// The main build is a stereo gain (parameter 0, default 0.5) delayed by the 64
// frames it declares, with three parameters, a chunk flag and an X11 editor of
// 200 x 120 that fills its window with (0, 128, 255) at idle calls. Every
// dispatcher call and every host answer it gets goes to a log that the tests
// read through the exported functions below. Compile definitions make the
// broken and unusual variants.
#include "sound/VstEffect.h"

#include <X11/Xlib.h>
#include <dlfcn.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr int DelayFrames = 64;

std::mutex logLock;
std::string logText;
std::atomic<bool> inside{false};
std::atomic<bool> released{false};
std::atomic<int> processCalls{0};
VstHostCallbackFn host = nullptr;
// The "own_thread" variant's worker: started by the entry point, joined only
// by effClose, as plug-ins with a thread of their own do. Left running, the
// library's statics are torn down under it when the process ends, which
// ends the process (a joinable thread's destructor terminates).
std::thread worker;
std::atomic<bool> stopWorker{false};

// This library's file name, to tell two loaded plug-ins apart in the shared log.
std::string OwnName()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&OwnName), &info) == 0 || info.dli_fname == nullptr)
        return "?";
    const std::string path = info.dli_fname;
    return path.substr(path.rfind('/') + 1);
}

void Log(const std::string& line)
{
    std::lock_guard<std::mutex> lock(logLock);
    logText += line;
    logText += '\n';
    // Several plug-ins at once write to one file named by the test, which
    // keeps the order of their calls.
    if (const char* shared = std::getenv("PELMORA_TEST_EFFECT_LOG")) {
        if (FILE* file = std::fopen(shared, "a")) {
            std::fprintf(file, "%s %s\n", OwnName().c_str(), line.c_str());
            std::fclose(file);
        }
    }
}

struct Effect {
    AEffect record;
    float parameters[3] = {0.5f, 0.5f, 0.5f};
    float delay[2][DelayFrames] = {};
    int delayAt = 0;
    VstRect rect{0, 0, 120, 200};
    Display* display = nullptr;
    Window window = 0;
};
Effect theEffect;

VstIntPtr Ask(AEffect* effect, int32_t opcode, int32_t index, VstIntPtr value, void* pointer, float opt)
{
    const VstIntPtr answer = host(effect, opcode, index, value, pointer, opt);
    char line[200];
    std::snprintf(line, sizeof(line), "host %d -> %ld", opcode, static_cast<long>(answer));
    std::string text = line;
    if ((opcode == audioMasterGetVendorString || opcode == audioMasterGetProductString) && pointer)
        text += " '" + std::string(static_cast<const char*>(pointer)) + "'";
    if (opcode == audioMasterCanDo)
        text += " '" + std::string(static_cast<const char*>(pointer)) + "'";
    Log(text);
    return answer;
}

void OpenEditor(Effect& e, void* parent)
{
    e.display = XOpenDisplay(nullptr);
    if (e.display == nullptr)
        return;
    e.window = XCreateSimpleWindow(e.display, static_cast<Window>(reinterpret_cast<uintptr_t>(parent)),
                                   0, 0, 200, 120, 0, 0, 0);
    XMapWindow(e.display, e.window);
    XFlush(e.display);
}

void PaintEditor(Effect& e)
{
    if (e.display == nullptr)
        return;
    GC gc = XCreateGC(e.display, e.window, 0, nullptr);
    XSetForeground(e.display, gc, 0x0080FF);
    XFillRectangle(e.display, e.window, gc, 0, 0, 200, 120);
    XFreeGC(e.display, gc);
    XFlush(e.display);
}

void CloseEditor(Effect& e)
{
    if (e.display == nullptr)
        return;
    XDestroyWindow(e.display, e.window);
    XCloseDisplay(e.display);
    e.display = nullptr;
}

VstIntPtr Dispatcher(AEffect* effect, int32_t opcode, int32_t index, VstIntPtr value, void* pointer, float opt)
{
    char line[200];
    std::snprintf(line, sizeof(line), "effect %d %d %ld %g", opcode, index, static_cast<long>(value),
                  static_cast<double>(opt));
    Log(line);
    Effect& e = theEffect;
    (void)effect;
#ifdef TEST_EFFECT_OWN_THREAD
    if (opcode == effClose && worker.joinable()) {
        stopWorker = true;
        worker.join();
    }
#endif
#ifdef TEST_EFFECT_SIZE_AFTER_OPEN
    // No size until the editor is open: no rectangle, or one of 0 x 0.
    if (opcode == effEditGetRect && e.display == nullptr) {
        static VstRect none{0, 0, 0, 0};
        if (pointer != nullptr && TEST_EFFECT_SIZE_AFTER_OPEN == 2)
            *static_cast<VstRect**>(pointer) = &none;
        return TEST_EFFECT_SIZE_AFTER_OPEN == 2 ? 1 : 0;
    }
#endif
    switch (opcode) {
#ifdef TEST_EFFECT_ASK_RATE
    case effSetSampleRate:
        Ask(effect, audioMasterGetSampleRate, 0, 0, nullptr, 0.0f);
        return 0;
#endif
#ifndef TEST_EFFECT_NO_EDITOR
    case effEditGetRect:
        if (pointer != nullptr)
            *static_cast<VstRect**>(pointer) = &e.rect;
        return 1;
    case effEditOpen:
        OpenEditor(e, pointer);
        return 1;
    case effEditIdle:
        PaintEditor(e);
        return 0;
    case effEditClose:
        CloseEditor(e);
        return 0;
#endif
    case effEditKeyDown:
    case effEditKeyUp:
        // Takes lower-case letters only.
        return index >= 'a' && index <= 'z' ? 1 : 0;
    default:
        return 0;
    }
}

void ProcessReplacing(AEffect* effect, float** inputs, float** outputs, int32_t frames)
{
    ++processCalls;
#ifdef TEST_EFFECT_WAITS
    inside = true;
    while (!released)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    inside = false;
#endif
    Effect& e = theEffect;
#ifdef TEST_EFFECT_INSTRUMENT
    // An instrument: its own sound (none without notes) in place of any input.
    (void)inputs;
    for (int c = 0; c < effect->numOutputs; ++c)
        std::memset(outputs[c], 0, sizeof(float) * static_cast<size_t>(frames));
    return;
#endif
#ifdef TEST_EFFECT_SIDE_CHAIN
    // A gate keyed by its side-chain input: the pair passes only while the
    // key is heard.
    for (int k = 0; k < frames; ++k)
        for (int c = 0; c < 2; ++c)
            outputs[c][k] = inputs[2][k] != 0.0f ? inputs[c][k] : 0.0f;
    return;
#endif
    const float gain = e.parameters[0];
    for (int k = 0; k < frames; ++k) {
        for (int c = 0; c < 2; ++c) {
            const float in = inputs[c][k];
            outputs[c][k] = e.delay[c][e.delayAt] * gain;
            e.delay[c][e.delayAt] = in;
        }
        e.delayAt = (e.delayAt + 1) % DelayFrames;
    }
    // The further channels: read and written like a real plug-in would.
    for (int c = 2; c < effect->numOutputs; ++c)
        for (int k = 0; k < frames; ++k)
            outputs[c][k] = inputs[c < effect->numInputs ? c : 0][k];
}

void SetParameter(AEffect*, int32_t index, float value)
{
    if (index >= 0 && index < 3)
        theEffect.parameters[index] = value;
}

float GetParameter(AEffect*, int32_t index)
{
    return index >= 0 && index < 3 ? theEffect.parameters[index] : 0.0f;
}

AEffect* Create(VstHostCallbackFn callback)
{
#ifdef TEST_EFFECT_CRASH_IN_ENTRY
    std::raise(SIGSEGV);
#endif
    host = callback;
    // Asked with no effect yet: the host knows it by its slot being loaded.
    Ask(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f);
    char text[64];
    std::memset(text, 'x', sizeof(text));
    Ask(nullptr, audioMasterGetProductString, 0, 0, text, 0.0f);
    std::memset(text, 'x', sizeof(text));
    Ask(nullptr, audioMasterGetVendorString, 0, 0, text, 0.0f);
    Ask(nullptr, audioMasterGetVendorVersion, 0, 0, nullptr, 0.0f);
#ifdef TEST_EFFECT_NULL
    return nullptr;
#endif
#ifdef TEST_EFFECT_OWN_THREAD
    if (!worker.joinable()) {
        stopWorker = false;
        worker = std::thread([] {
            while (!stopWorker)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        });
    }
#endif
    Effect& e = theEffect;
    std::memset(&e.record, 0, sizeof(e.record));
    e.record.magic = VstEffectMagic;
#ifdef TEST_EFFECT_WRONG_MAGIC
    e.record.magic = 0x12345678;
#endif
    e.record.dispatcher = Dispatcher;
    e.record.setParameter = SetParameter;
    e.record.getParameter = GetParameter;
    e.record.numPrograms = 1;
    e.record.numParams = 3;
    e.record.numInputs = 2;
    e.record.numOutputs = 2;
#ifdef TEST_EFFECT_FOUR_OUTPUTS
    e.record.numOutputs = 4;
#endif
#ifdef TEST_EFFECT_INSTRUMENT
    e.record.numInputs = 0;
#endif
#ifdef TEST_EFFECT_SIDE_CHAIN
    e.record.numInputs = 3;
#endif
    e.record.flags = effFlagsCanReplacing | effFlagsProgramChunks;
#ifndef TEST_EFFECT_NO_EDITOR
    e.record.flags |= effFlagsHasEditor;
#endif
#ifdef TEST_EFFECT_NO_REPLACING
    e.record.flags &= ~effFlagsCanReplacing;
#endif
    e.record.initialDelay = DelayFrames;
    e.record.processReplacing = ProcessReplacing;
    e.record.uniqueID = 0x506C6D47;
    e.record.version = 1;
    return &e.record;
}

#ifdef TEST_EFFECT_CRASH_WHEN_LOADED
__attribute__((constructor)) void CrashWhenLoaded()
{
    std::raise(SIGSEGV);
}
#endif

} // namespace

#if defined(TEST_EFFECT_MAIN_ONLY)
// Older plug-ins export their entry point under the name "main".
EXPORT AEffect* OldEntry(VstHostCallbackFn callback) __asm__("main");
EXPORT AEffect* OldEntry(VstHostCallbackFn callback)
{
    return Create(callback);
}
#elif !defined(TEST_EFFECT_NO_ENTRY)
EXPORT AEffect* VSTPluginMain(VstHostCallbackFn callback)
{
    return Create(callback);
}
#endif

// The log: every dispatcher call ("effect opcode index value opt") and every
// host answer ("host opcode -> answer"), one a line.
EXPORT const char* TestEffectLog()
{
    static std::string copy;
    std::lock_guard<std::mutex> lock(logLock);
    copy = logText;
    return copy.c_str();
}

EXPORT void TestEffectClearLog()
{
    std::lock_guard<std::mutex> lock(logLock);
    logText.clear();
}

// Asks the host `opcode` as the loaded effect, with `text` as the pointer.
EXPORT long TestEffectAsk(int opcode, void* text)
{
    return static_cast<long>(Ask(&theEffect.record, opcode, 0, 0, text, 0.0f));
}

EXPORT int TestEffectInside()
{
    return inside ? 1 : 0;
}

EXPORT void TestEffectRelease(int release)
{
    released = release != 0;
}

// Whether the "own_thread" variant's worker runs (always 0 for the others).
EXPORT int TestEffectWorkerRunning()
{
    return worker.joinable() ? 1 : 0;
}

EXPORT int TestEffectProcessCalls()
{
    return processCalls;
}

EXPORT void TestEffectReset()
{
    std::memset(theEffect.delay, 0, sizeof(theEffect.delay));
    theEffect.delayAt = 0;
    for (float& p : theEffect.parameters)
        p = 0.5f;
    processCalls = 0;
}
