#pragma once
// The effect host as the engine's settings code sees it: four slots, each empty
// or holding one loaded plug-in, and the flag that lets the audio thread run
// the effect chain. The host installs itself; tests install a double. Without
// one there are no effects and loading them does nothing.
#include <wx/string.h>

class VstEffectSeam {
public:
    virtual ~VstEffectSeam() = default;
    virtual wxString Path() const = 0; // the file it was loaded from
    virtual int ParameterCount() const = 0;
    virtual float GetParameter(int index) const = 0;
    virtual void SetParameter(int index, float value) = 0;
};

class VstHostSeam {
public:
    virtual ~VstHostSeam() = default;
    // Unloads the slot's plug-in, then loads `path`; empty on success, else why.
    virtual wxString LoadEffect(int slot, const wxString& path) = 0;
    virtual void UnloadEffect(int slot) = 0;
    // Null for an empty slot.
    virtual VstEffectSeam* GetEffect(int slot) = 0;
    virtual bool ChainEnabled() const = 0;
    virtual void SetChainEnabled(bool on) = 0;
    // Switches every open plug-in off and on again.
    virtual void ResetEffects() {}
};

// The installed host, or null. Not owned; reset to null between tests.
VstHostSeam* GetVstHostSeam();
void SetVstHostSeam(VstHostSeam* host);
