// pelmora_make_demo FOLDER [--user-dir DIR]: writes the bundled demo organ
// (Demo.disp and its samples) into FOLDER, creating it when needed. With
// --user-dir it also writes the demo's user settings (empty but for the
// organ's name) into DIR, unless the organist has a file there already.
// pelmora_make_demo --user-dir DIR writes only the user settings.
#include "DemoOrgan.h"

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv)
{
    const char* self = argc > 0 ? argv[0] : "pelmora_make_demo";
    const bool userOnly = argc == 3 && std::strcmp(argv[1], "--user-dir") == 0;
    const bool withUser = argc == 4 && std::strcmp(argv[2], "--user-dir") == 0;
    if (argc != 2 && !withUser && !userOnly) {
        std::fprintf(stderr,
                     "Usage: %s FOLDER [--user-dir DIR]\n       %s --user-dir DIR\n"
                     "Writes the demo organ (%s and its samples) into FOLDER;\n"
                     "with --user-dir also its user settings (%s) into DIR when none are there.\n",
                     self, self, testdata::DemoDispName, testdata::DemoUserName);
        return 2;
    }
    if (!userOnly) {
        const testdata::DemoOrganResult result = testdata::WriteDemoOrgan(argv[1]);
        if (!result.ok) {
            std::fprintf(stderr, "pelmora_make_demo: %s\n", result.error.c_str());
            return 1;
        }
        std::printf("Wrote %s with %d samples (%.1f MB)\n", result.dispPath.c_str(),
                    result.sampleFiles, static_cast<double>(result.bytes) / (1024.0 * 1024.0));
    }
    if (withUser || userOnly) {
        const char* userDir = argv[argc - 1];
        bool written = false;
        std::string error;
        if (!testdata::WriteDemoUserSettings(userDir, written, error)) {
            std::fprintf(stderr, "pelmora_make_demo: %s\n", error.c_str());
            return 1;
        }
        std::printf(written ? "Wrote the demo's user settings into %s\n"
                            : "Kept the demo's user settings in %s\n",
                    userDir);
    }
    return 0;
}
