#pragma once
// A manual owns its divisionals, but what a divisional is belongs to the
// combination action above the model. The combination action installs the
// link that makes, reads and writes them; the manual holds them through a
// deleter that needs no more than the declaration of the class.
#include <wx/string.h>

#include <memory>

class OrgDivisional;
struct OrgIniValues;

// Deletes a divisional the way the pointer it was made in would have: taken
// over from make_unique's pointer (of the class or a subclass), it deletes
// through that type.
class OrgDivisionalDelete {
public:
    OrgDivisionalDelete() = default;
    template <class U>
    OrgDivisionalDelete(std::default_delete<U>) // NOLINT: converts like default_delete
        : destroy_([](OrgDivisional* divisional) { delete static_cast<U*>(divisional); })
    {
    }
    void operator()(OrgDivisional* divisional) const
    {
        if (divisional != nullptr && destroy_ != nullptr)
            destroy_(divisional);
    }

private:
    void (*destroy_)(OrgDivisional*) = nullptr;
};

using OrgDivisionalPtr = std::unique_ptr<OrgDivisional, OrgDivisionalDelete>;

class OrgDivisionalLink {
public:
    virtual ~OrgDivisionalLink() = default;
    // Divisional `number` of manual `manualIndex` at place `combinationNumber`
    // of its list, its definition read from `section`.
    virtual OrgDivisionalPtr Read(OrgIniValues& values, const wxString& section, int number,
                                  int manualIndex, int combinationNumber) = 0;
    virtual int Number(const OrgDivisional& divisional) = 0;
    virtual void Write(OrgDivisional& divisional, OrgIniValues& writer, const wxString& section) = 0;
};

// Installed with the combination action's code; null without it.
OrgDivisionalLink* GetOrgDivisionalLink();
void SetOrgDivisionalLink(OrgDivisionalLink* link);
