// Decodes arbitrary bytes as a received hand-off request. The first byte picks
// the format. A decoded name must be absolute, free of zero characters, and
// travel again as the same request.
#include "FuzzSupport.h"

#include "app/OrgInstanceLink.h"

#include <cstddef>
#include <cstdint>
#include <string>

using fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    static const wxIPCFormat formats[] = {wxIPC_UTF8TEXT, wxIPC_TEXT, wxIPC_UNICODETEXT, wxIPC_PRIVATE,
                                          wxIPC_INVALID};
    const wxIPCFormat format = (data[0] & 1) ? wxIPC_UTF8TEXT : formats[(data[0] >> 1) % 5];
    const wxString path = DecodeHandOffPayload(data + 1, size - 1, format);
    if (path.empty())
        return 0;
    Check(format == wxIPC_UTF8TEXT);
    Check(path[0] == '/');
    Check(path.find(wxUniChar(0)) == wxString::npos);
    const wxScopedCharBuffer utf8 = path.utf8_str();
    const std::string again(utf8.data(), utf8.length() + 1);
    Check(DecodeHandOffPayload(again.data(), again.size(), wxIPC_UTF8TEXT) == path);
    return 0;
}
