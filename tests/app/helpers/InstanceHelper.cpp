// Another start of the program, as the single-instance tests need it: a separate
// process with its own lock and socket calls, driven by its arguments.
//   send <deadline-ms> [file]  second start: hands the file over, prints
//                              "waiting" once the running instance has the
//                              request, then "delivered" or "refused" (no
//                              conversation) and exits 0; without an answer in
//                              time, or when its request is let go, it says so
//                              on standard error and exits 1; exits 2 when no
//                              instance runs
//   serve                      first start: listens, prints "ready" and then
//                              every path it opens, one per line, until killed
//   topic <name>               exits 1 when a conversation on <name> is
//                              accepted, 0 when it is refused
#include "app/OrgInstanceLink.h"

#include <wx/evtloop.h>
#include <wx/filefn.h>
#include <wx/init.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>

// The helper ends by signals or _exit; what the libraries keep until then is
// not a leak worth reporting.
extern "C" const char* __asan_default_options()
{
    return "detect_leaks=0";
}

int main(int argc, char** argv)
{
    std::setlocale(LC_CTYPE, "");
    wxInitializer init;
    if (!init.IsOk() || argc < 2)
        return 5;
    const std::string mode = argv[1];
    const wxString folder = InstanceFolder();
    if (mode == "send" && argc >= 3) {
        OrgInstanceLink link;
        if (!link.IsAnotherRunning(folder))
            return 2;
        const wxString argument = argc >= 4 ? wxString(argv[3], wxConvLibc) : wxString();
        const OrgHandOff result = OrgInstanceLink::SendToRunning(
            folder, HandOffPath(argument, wxGetCwd()), std::atoi(argv[2]), [] {
                std::printf("waiting\n");
                std::fflush(stdout);
            });
        std::printf("%s\n", result == OrgHandOff::Delivered ? "delivered" : "refused");
        return 0;
    }
    if (mode == "serve") {
        OrgInstanceLink link;
        if (link.IsAnotherRunning(folder))
            return 3;
        if (!link.StartServer())
            return 4;
        link.SetOpenHandler([&link](const wxString& path, OrgInstanceLink::Request request) {
            if (!link.Take(request))
                return;
            std::printf("%s\n", path.utf8_str().data());
            std::fflush(stdout);
        });
        std::printf("ready\n");
        std::fflush(stdout);
        wxEventLoop loop;
        return loop.Run();
    }
    if (mode == "topic" && argc >= 3)
        return OrgInstanceLink::TryTopic(folder, wxString::FromUTF8(argv[2])) ? 1 : 0;
    return 5;
}
