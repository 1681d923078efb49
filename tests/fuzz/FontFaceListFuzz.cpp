// Hands arbitrary bytes to the face dialog's list as "PreferredFonts.txt".
// Every entry of the list is a face of the system or the one separator, the
// separator stands only between the preferred faces and all faces, and every
// face of the system is offered.
#include "FuzzSupport.h"

#include "editor_dialogs/FontDlgs.h"

#include <cstddef>
#include <cstdint>
#include <string>

using fuzz::Check;

namespace {

std::string path;

wxArrayString Faces()
{
    wxArrayString faces;
    for (const char* name : {"Alpha Sans", "Beta Serif", "gamma Mono", "Ünïcode Face", ";x"})
        faces.Add(wxString::FromUTF8(name));
    return faces;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    path = fuzz::ScratchPath("fonts.txt");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Check(fuzz::WriteBytes(path, data, size));
    const wxArrayString faces = Faces();
    const wxArrayString list = BuildFontFaceList(faces, wxString::FromUTF8(path));
    int separators = 0;
    size_t separatorAt = list.size();
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i] == FontListSeparator) {
            ++separators;
            separatorAt = i;
            continue;
        }
        Check(faces.Index(list[i], false) != wxNOT_FOUND);
    }
    Check(separators <= 1);
    // All faces follow the separator, each once.
    const size_t first = separators == 1 ? separatorAt + 1 : 0;
    Check(list.size() - first == faces.size());
    Check(separators == 0 || separatorAt > 0);
    for (const wxString& face : faces)
        Check(list.Index(face, true) != wxNOT_FOUND);
    return 0;
}
