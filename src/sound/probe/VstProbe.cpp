// Tries a VST 2 plug-in in a process of its own before the program loads it:
// loads the library, finds the entry point, checks the effect record, opens
// and closes it. A plug-in that crashes or hangs here takes only this process
// with it. Reports by exit status; prints a line just before the entry point
// runs, so that a crash can be placed before or after it.
#include "sound/VstEffect.h"
#include "sound/VstProbeStatus.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstring>

namespace {

// Plug-ins may ask the host questions from their entry point; the usual
// answers keep them on the path they take in the program.
VstIntPtr ProbeHost(AEffect*, int32_t opcode, int32_t, VstIntPtr, void* pointer, float)
{
    switch (opcode) {
    case audioMasterVersion:
        return 2400;
    case audioMasterGetSampleRate:
        return 44100;
    case audioMasterGetBlockSize:
        return 1024;
    case audioMasterGetVendorString:
        if (pointer != nullptr)
            std::memcpy(pointer, "Pelm", 5);
        return pointer != nullptr;
    case audioMasterGetProductString:
        if (pointer != nullptr)
            std::memcpy(pointer, "Pelmora VST host", 17);
        return pointer != nullptr;
    default:
        return 0;
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2 || argv[1][0] != '/')
        return VstProbeUsage;
    void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
        return VstProbeNoEntry;
    auto entry = reinterpret_cast<VstEntryPoint>(dlsym(library, "VSTPluginMain"));
    if (entry == nullptr)
        entry = reinterpret_cast<VstEntryPoint>(dlsym(library, "main"));
    if (entry == nullptr)
        return VstProbeNoEntry;
    const size_t length = std::strlen(VstProbeEntryLine);
    if (write(STDOUT_FILENO, VstProbeEntryLine, length) != static_cast<ssize_t>(length))
        return VstProbeUsage;
    AEffect* effect = entry(&ProbeHost);
    if (effect == nullptr || effect->magic != VstEffectMagic)
        return VstProbeBadEffect;
    if (effect->dispatcher != nullptr) {
        effect->dispatcher(effect, effOpen, 0, 0, nullptr, 0.0f);
        effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
    }
    // Left loaded, and no exit handlers: some plug-ins do not survive being
    // torn down, which says nothing about how they run.
    _exit(VstProbeOk);
}
