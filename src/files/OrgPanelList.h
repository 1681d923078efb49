#pragma once
// The loaded organ's bitmap panel windows as the organ itself sees them: it
// owns them, reads and writes their definition and settings with its own,
// passes structure-change notices on to them and destroys them with itself.
// The console's panel list implements it; the GUI installs the factory at
// start-up, and every OrgFile makes its list through it. Without a factory an
// organ has no panel windows, and the panel keys of a disposition are neither
// read nor written.
#include <wx/string.h>

#include <cstdint>
#include <memory>

class OrgLoadProgress;
struct OrgIniValues;
struct StructureRef;

class OrgPanelList {
public:
    virtual ~OrgPanelList() = default;

    // Hides and destroys every window, keeping the storage.
    virtual void DestroyAll() = 0;
    virtual int Count() const = 0;
    // Carries a structure-change notice to every window, last to first;
    // answers the sum of their answers.
    virtual int32_t NotifyStructureChange(uint32_t code, const StructureRef* first,
                                          const StructureRef* second, wxString* names) = 0;

    // The panel keys of the disposition: counts, skin names and one group per
    // window. The reader rebuilds every window.
    virtual void ReadDefinition(OrgIniValues& values, OrgLoadProgress* progress) = 0;
    virtual void WriteDefinition(OrgIniValues& writer) = 0;
    // The user's places and shown flags; with `compare` only what differs
    // from the disposition.
    virtual void SaveSettings(OrgIniValues& writer, bool compare) = 0;

    // The index of the shown skin panel (the last one when more are), or -1.
    virtual int IndexOfShownSkin() const = 0;
    // Enables or disables the shown skin panel's window; nothing without one.
    virtual void EnableShownSkin(bool enable) = 0;
};

using OrgPanelListFactory = std::unique_ptr<OrgPanelList> (*)();

// A new list from the installed factory; one without windows when none is.
std::unique_ptr<OrgPanelList> MakePanelList();
// Installs the factory (kept across ResetGlobalState()); null makes lists
// without windows. Answers the factory of before.
OrgPanelListFactory SetPanelListFactory(OrgPanelListFactory factory);
