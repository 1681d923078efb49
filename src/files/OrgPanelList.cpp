/*
 * Builds panel lists through a replaceable factory held in one file-local pointer. Without a
 * factory it falls back to a list that does nothing: it counts zero, answers 0 to notices and
 * reports no shown skin.
 */
#include "files/OrgPanelList.h"

#include <utility>

namespace {

// An organ without panel windows.
class NoPanels final : public OrgPanelList {
public:
    void DestroyAll() override {}
    int Count() const override { return 0; }
    int32_t NotifyStructureChange(uint32_t, const StructureRef*, const StructureRef*, wxString*) override
    {
        return 0;
    }
    void ReadDefinition(OrgIniValues&, OrgLoadProgress*) override {}
    void WriteDefinition(OrgIniValues&) override {}
    void SaveSettings(OrgIniValues&, bool) override {}
    int IndexOfShownSkin() const override { return -1; }
    void EnableShownSkin(bool) override {}
};

// The program's own list, kept across the resets between tests.
OrgPanelListFactory factory_ = nullptr;

} // namespace

std::unique_ptr<OrgPanelList> MakePanelList()
{
    if (factory_ != nullptr)
        return factory_();
    return std::make_unique<NoPanels>();
}

OrgPanelListFactory SetPanelListFactory(OrgPanelListFactory factory)
{
    // std::exchange stores the new factory and returns the old one, so a caller can put it back
    // afterwards.
    return std::exchange(factory_, factory);
}
