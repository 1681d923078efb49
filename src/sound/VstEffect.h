#pragma once
// The binary interface of a VST 2 effect plug-in, written out here in its
// published layout: the effect record a plug-in's entry point returns, the
// calls both sides make through it, and the numbers this host uses. The
// record's layout is fixed by plug-ins already built, so the field order and
// sizes must not change.
#include <cstdint>

struct AEffect;

using VstIntPtr = intptr_t;
// Calls from the host into the plug-in and back.
using VstDispatcher = VstIntPtr (*)(AEffect* effect, int32_t opcode, int32_t index, VstIntPtr value,
                                    void* pointer, float opt);
using VstHostCallbackFn = VstIntPtr (*)(AEffect* effect, int32_t opcode, int32_t index, VstIntPtr value,
                                        void* pointer, float opt);
using VstProcess = void (*)(AEffect* effect, float** inputs, float** outputs, int32_t frames);
using VstProcessDouble = void (*)(AEffect* effect, double** inputs, double** outputs, int32_t frames);
using VstSetParameter = void (*)(AEffect* effect, int32_t index, float value);
using VstGetParameter = float (*)(AEffect* effect, int32_t index);
// The library's entry point: "VSTPluginMain", or "main" in older plug-ins.
using VstEntryPoint = AEffect* (*)(VstHostCallbackFn host);

struct AEffect {
    int32_t magic;
    VstDispatcher dispatcher;
    VstProcess process; // the old accumulating call; never used here
    VstSetParameter setParameter;
    VstGetParameter getParameter;
    int32_t numPrograms;
    int32_t numParams;
    int32_t numInputs;
    int32_t numOutputs;
    int32_t flags;
    intptr_t reserved1;
    intptr_t reserved2;
    int32_t initialDelay; // frames of latency the plug-in adds
    int32_t realQualities;
    int32_t offQualities;
    float ioRatio;
    void* object; // the plug-in's own
    void* user;   // the host's own
    int32_t uniqueID;
    int32_t version;
    VstProcess processReplacing;
    VstProcessDouble processDoubleReplacing;
    char future[56];
};
#if INTPTR_MAX == INT64_MAX
static_assert(sizeof(AEffect) == 192, "the effect record must keep its published size");
#endif

// The editor's rectangle, as the plug-in hands it out (16-bit values).
struct VstRect {
    int16_t top;
    int16_t left;
    int16_t bottom;
    int16_t right;
};

constexpr int32_t VstEffectMagic = 0x56737450; // 'VstP'

constexpr int32_t effFlagsHasEditor = 1;
constexpr int32_t effFlagsCanReplacing = 16;
constexpr int32_t effFlagsProgramChunks = 32;

// Host to plug-in.
enum VstEffectOpcode : int32_t {
    effOpen = 0,
    effClose = 1,
    effSetSampleRate = 10,
    effSetBlockSize = 11,
    effMainsChanged = 12,
    effEditGetRect = 13,
    effEditOpen = 14,
    effEditClose = 15,
    effEditIdle = 19,
    effGetChunk = 23,
    effSetChunk = 24,
    effEditKeyDown = 59,
    effEditKeyUp = 60,
};

// Plug-in to host.
enum VstHostOpcode : int32_t {
    audioMasterAutomate = 0,
    audioMasterVersion = 1,
    audioMasterCurrentId = 2,
    audioMasterIdle = 3,
    audioMasterSizeWindow = 15,
    audioMasterGetSampleRate = 16,
    audioMasterGetBlockSize = 17,
    audioMasterGetVendorString = 32,
    audioMasterGetProductString = 33,
    audioMasterGetVendorVersion = 34,
    audioMasterCanDo = 37,
};

// Modifier bits of the editor's key calls.
constexpr int VstModifierShift = 1;
constexpr int VstModifierAlternate = 2;
constexpr int VstModifierControl = 8;
