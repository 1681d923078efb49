// Decodes arbitrary bytes as the name part of a received hand-off request. A
// decoded name must be absolute, free of zero characters, and travel again as
// the same request.
#include "FuzzSupport.h"

#include "app/OrgInstanceLink.h"

#include <cstddef>
#include <cstdint>
#include <string>

using fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const wxString path = DecodeHandOffPayload(data, size);
    if (path.empty())
        return 0;
    Check(path[0] == '/');
    Check(path.find(wxUniChar(0)) == wxString::npos);
    const wxScopedCharBuffer utf8 = path.utf8_str();
    const std::string again(utf8.data(), utf8.length() + 1);
    Check(DecodeHandOffPayload(again.data(), again.size()) == path);
    return 0;
}
