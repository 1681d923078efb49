// Hands arbitrary text to the bitmap panel readers, read through the INI text
// reader as a load reads it: as a disposition with panels (no display: every
// key is read and checked, no window is made) and as a skin file. What a
// skin reads is written back and its numbers must read again the same.
#include "FuzzSupport.h"

#include "console/ExFrameList.h"
#include "console/ExPanelFiles.h"
#include "foundation/DispKeyTable.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

using fuzz::Check;

namespace {

const std::string& InputPath()
{
    static const std::string path = fuzz::ScratchPath("panels.def");
    return path;
}

bool SameGeometry(const std::vector<tExControl>& a, const std::vector<tExControl>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].positions != b[i].positions || a[i].clickRects.size() != b[i].clickRects.size())
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::UsePrompt();
    if (!fuzz::WriteBytes(InputPath(), data, size))
        return 0;
    OrgIniFile file;
    const bool loaded = file.Load(wxString::FromUTF8(InputPath()));
    std::remove(InputPath().c_str());
    if (!loaded)
        return 0;

    for (int mode : {0, 1}) {
        DispKeyMode = mode;
        OrgIniValues values;
        values.file = &file;
        ExFrameList panels;
        panels.ReadDefinition(values, nullptr);
        Check(panels.Count() == 0);
    }
    DispKeyMode = 1;

    // The first section as a skin's group.
    if (file.GetSectionCount() > 0) {
        const wxString group = file.GetSectionName(0);
        OrgIniValues values;
        values.file = &file;
        std::vector<tExControl> objects;
        ExKeyboards keyboards;
        wxString background;
        ReadExGeometry(values, group, objects, keyboards, background);
        Check(objects.size() <= 999);
        for (const tExControl& o : objects) {
            Check(o.positions.size() >= 1 && o.positions.size() <= 32);
            Check(o.fileNames.size() == o.positions.size());
            Check(o.rotations.size() == o.positions.size());
            for (const ExRotation& r : o.rotations)
                Check(r.p >= 10 && r.p <= 1000);
        }
        for (const tExManual& k : keyboards)
            Check(k.keys.size() <= 85 && !k.shown);
        ReadExObjectSettings(values, group, objects, keyboards, 0, 6);

        OrgIniFile image;
        OrgIniValues writer;
        writer.file = &image;
        WriteExGeometry(writer, "Skin_x", objects, keyboards, background);
        OrgIniValues again;
        again.file = &image;
        std::vector<tExControl> back;
        ExKeyboards backKeys;
        wxString backBackground;
        ReadExGeometry(again, "Skin_x", back, backKeys, backBackground);
        // Texts may lose the blanks at their ends; numbers come back as read.
        Check(SameGeometry(objects, back));
    }
    DispKeyMode = 0;
    return 0;
}
