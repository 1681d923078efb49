#pragma once
// Registration sets: stored stop combinations. OrgRegSet holds the
// registration and knows how to store, recall and press it; OrgRegSetPB
// carries it on a push button (divisionals, generals, Setzer generals) and
// OrgRegSetDS on a drawstop (collectives).
//
// Mask positions: a stop's index in its manual's stop list, an ordinary
// coupler's position among the couplers numbered 1..90 of its manual, a
// tremulant's index in the organ's tremulant array (for a divisional, the
// entry of its manual's tremulant list), a divisional coupler's index.
// Positions past a mask's width are neither stored nor recalled.
#include "combination/OrgPushbutton.h"
#include "model/OrgDrawstop.h"

#include <wx/string.h>

#include <cstdint>
#include <utility>
#include <vector>

enum RegSetKind : int32_t {
    RegSetNone = 0,
    RegSetDivisional = 1,
    RegSetGeneral = 2,
    RegSetSetzerGeneral = 3,
    RegSetCollective = 4,
};

// A registration apart from the set that holds it: what a definition section
// of the set says.
struct OrgRegistration {
    std::vector<uint64_t> stopMasks;
    std::vector<uint64_t> couplerMasks;
    uint32_t tremulantMask = 0;
    uint32_t divCouplerMask = 0;
    bool bassCoupler = false;
    bool discantCoupler = false;
};

class OrgRegSet {
public:
    // Widths of the masks, in bits.
    static constexpr int StopBits = 64;
    static constexpr int CouplerBits = 37;
    static constexpr int TremulantBits = 10;
    static constexpr int DivCouplerBits = 8;
    static constexpr int MenuOverwrite = 1004;

    // Empties the set and gives it `kind`: one mask per array for a
    // divisional, seven (one per manual) for every other kind. isFix stays.
    void Init(int32_t kind);
    // Kind 0 without masks: a set that the editor is replacing.
    void Clear();
    // The default section prefix: "Divisional"/"Div", "FixGen"/"Fix",
    // "General"/"Gen" in the current key form, empty for a collective.
    wxString GetSectionName() const;
    // No bit in the first stop mask, the first coupler mask and the tremulant mask.
    bool IsEmpty() const;

    // The manual of the carrying control (-1 none); the base answers 0.
    virtual int GetManualIndex() const;
    virtual void SetManualIndex(int manual);
    // The carrying control; the base has none.
    virtual OrgControl* AsControl();

    // A press: stores under Setzer SET, else selects.
    void Operate(int argument);
    void Store();
    void Select(bool noCoupling);
    // Sets every drawstop in the set's scope from the masks.
    void Recall();
    void StoreDivisional();
    void StoreGeneral();
    // This general becomes the current one: Setzer display and lamps.
    void ShowAsCurrent();
    // Before a general is recalled: a lit main-registration general takes
    // the console registration (the hand registration) first.
    void KeepHandRegistration();
    // A divisional's lamps and, unless `noCoupling`, the divisionals with the
    // same index on manuals joined by an engaged divisional coupler.
    void FollowDivisional(bool noCoupling);
    // The masks follow an edit of the organ's structure; the carriers call it
    // before their control's own handling.
    void ApplyStructureChange(uint32_t code, const StructureRef* a, const StructureRef* b);

    // Sections (OrgRegSetSections.cpp). The readers take mask texts, numbered
    // entries and per-item yes/no keys, in this order.
    void ReadDivisional(OrgIniValues& reader, const wxString& section);
    void ReadGeneral(OrgIniValues& reader, const wxString& section);
    // The registration keys of a definition section, each only when non-zero.
    // A general writes the registration the disposition defines (`defined`),
    // which for every general but the main-registration one is what it holds.
    void WriteDefinition(OrgIniValues& writer, const wxString& section);
    void WriteDivisionalDefinition(OrgIniValues& writer, const wxString& section);
    void WriteGeneralDefinition(OrgIniValues& writer, const wxString& section);
    // The masks of a settings or registration-set file section, through the
    // over-base writers with `overBase`.
    void WriteMasks(OrgIniValues& writer, bool overBase, const wxString& section);
    void WriteDivisionalMasks(OrgIniValues& writer, bool overBase, const wxString& section);
    void WriteGeneralMasks(OrgIniValues& writer, bool overBase, const wxString& section);
    // The name of the set's definition section, where its settings go too:
    // GenGC / General000 and GenGM / General999 for those generals, `prefix`
    // (GetSectionName() when empty) with the control's number otherwise;
    // collectives (CollAdd, CollSub) carry the plain number in both key forms.
    wxString SettingsSectionName(const wxString& prefix);

    int32_t combinationNumber = 0; // Setzer number of a general; index of a divisional
    bool isFix = false;            // a fix general
    int32_t kind = RegSetNone;
    std::vector<uint64_t> stopMasks;
    std::vector<uint64_t> couplerMasks; // 37 bits used
    uint32_t tremulantMask = 0;         // 10 bits used
    uint32_t divCouplerMask = 0;        // 8 bits used
    bool bassCoupler = false;
    bool discantCoupler = false;
    // The registration the disposition defines for a general, Setzer general
    // or collective: taken when its definition section is read and whenever
    // the disposition is written, and following the edits of the organ's
    // structure. The main-registration general's masks above take the
    // organist's hand registration (and stores under Setzer SET); the
    // disposition keeps this one for it.
    OrgRegistration defined;

    // The masks above, as a registration.
    OrgRegistration Registration() const;
    // The masks above become the registration the disposition defines.
    void KeepAsDefined();

protected:
    OrgRegSet() = default;
    ~OrgRegSet() = default;
    OrgRegSet(const OrgRegSet&) = default;
    OrgRegSet& operator=(const OrgRegSet&) = default;

private:
    bool IsGeneralClear();
    void PostSetzerSetOff();
};

class OrgRegSetPB : public OrgPushbutton, public OrgRegSet {
public:
    explicit OrgRegSetPB(int32_t kind);
    OrgRegSetPB(const OrgRegSetPB& other) = default;
    OrgRegSetPB& operator=(const OrgRegSetPB& other) = default;
    ~OrgRegSetPB() override;

    // A divisional is hidden while the console does not show divisionals.
    bool IsVisible() const override;
    int32_t OnStructureChange(uint32_t code, const StructureRef* first,
                              const StructureRef* second, wxString* names) override;
    // 1004 overwrites a fix general after asking; others as for every control.
    void OnMenuCommand(int id) override;
    void Operate(int argument) override;
    // The registration, then (unless a reported error stopped the load or
    // it is a Setzer general) the push-button keys.
    void ReadDefinition(OrgIniValues& reader, const wxString& section);
    void WriteDefinition(OrgIniValues& writer, const wxString& section);
    // The masks and the MIDI settings into the set's definition section name.
    void WriteSettings(OrgIniValues& writer, bool overBase, const wxString& prefix);
    // Generals only: MIDI settings, shortcut and, for a fix general, overwrite.
    std::vector<std::pair<int, wxString>> ContextMenuItems() const override;

    int GetManualIndex() const override;
    void SetManualIndex(int manual) override;
    OrgControl* AsControl() override;
};

class OrgDivisional : public OrgRegSetPB {
public:
    OrgDivisional() : OrgRegSetPB(RegSetDivisional) {}
    ~OrgDivisional() override;
};

class OrgFrameGeneral : public OrgRegSetPB {
public:
    OrgFrameGeneral() : OrgRegSetPB(RegSetSetzerGeneral) {}
    ~OrgFrameGeneral() override;

protected:
    explicit OrgFrameGeneral(int32_t kind) : OrgRegSetPB(kind) {}
};

class OrgGeneral : public OrgFrameGeneral {
public:
    OrgGeneral() : OrgFrameGeneral(RegSetGeneral) {}
    ~OrgGeneral() override;
};

class OrgRegSetDS : public OrgDrawstop, public OrgRegSet {
public:
    explicit OrgRegSetDS(int32_t kind);
    OrgRegSetDS(const OrgRegSetDS& other) = default;
    OrgRegSetDS& operator=(const OrgRegSetDS& other) = default;
    ~OrgRegSetDS() override;

    int32_t OnStructureChange(uint32_t code, const StructureRef* first,
                              const StructureRef* second, wxString* names) override;
    // Flips the drawstop, then stores under Setzer SET or selects.
    void Push() override;
    // As for the push-button carrier, with the drawstop keys.
    void ReadDefinition(OrgIniValues& reader, const wxString& section);
    void WriteDefinition(OrgIniValues& writer, const wxString& section);
    void WriteSettings(OrgIniValues& writer, bool overBase, const wxString& prefix);

    int GetManualIndex() const override;
    void SetManualIndex(int manual) override;
    OrgControl* AsControl() override;
};

class OrgCollective : public OrgRegSetDS {
public:
    OrgCollective() : OrgRegSetDS(RegSetCollective) {}
    ~OrgCollective() override;

    void ShowContextMenu(wxWindow* window) override;
    // 1004 overwrites the collective after asking; others as for every control.
    void OnMenuCommand(int id) override;
    // MIDI settings, shortcut, overwrite.
    static std::vector<std::pair<int, wxString>> CollectiveMenuItems();
};
