// pelmora_make_demo FOLDER [--user-dir DIR]: writes the bundled demo organ
// (Demo.disp and its samples) into FOLDER, creating it when needed. With
// --user-dir it also writes the demo's user settings (empty but for the
// organ's name) into DIR, unless the organist has a file there already.
// pelmora_make_demo --user-dir DIR writes only the user settings.
// --help prints the usage; any other word beginning with "-" is refused
// before anything is written (a folder of such a name is given as ./-name).
#include "DemoOrgan.h"

#include <cstdio>
#include <string>

namespace {

const char* const kName = "pelmora_make_demo";

void PrintUsage(std::FILE* to)
{
    std::fprintf(to,
                 "Usage: %s FOLDER [--user-dir DIR]\n       %s --user-dir DIR\n       %s --help\n"
                 "Writes the demo organ (%s and its samples) into FOLDER;\n"
                 "with --user-dir also its user settings (%s) into DIR when none are there.\n"
                 "A FOLDER whose name begins with \"-\" is given as ./-name.\n",
                 kName, kName, kName, testdata::DemoDispName, testdata::DemoUserName);
}

// A command line that cannot be meant: says why, writes nothing.
int Refuse(const std::string& why)
{
    std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", kName, why.c_str(), kName);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    const char* folder = nullptr;
    const char* userDir = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "--help" || word == "-h") {
            PrintUsage(stdout);
            return 0;
        }
        if (word == "--user-dir") {
            if (userDir != nullptr)
                return Refuse("--user-dir is given twice");
            if (i + 1 >= argc || argv[i + 1][0] == '\0' || argv[i + 1][0] == '-')
                return Refuse("--user-dir needs a folder");
            userDir = argv[++i];
        } else if (!word.empty() && word[0] == '-') {
            return Refuse("unknown option '" + word + "'");
        } else if (word.empty()) {
            return Refuse("the folder's name is empty");
        } else if (folder != nullptr) {
            return Refuse("one folder only, not also '" + word + "'");
        } else {
            folder = argv[i];
        }
    }
    if (folder == nullptr && userDir == nullptr) {
        PrintUsage(stderr);
        return 2;
    }
    if (folder != nullptr) {
        const testdata::DemoOrganResult result = testdata::WriteDemoOrgan(folder);
        if (!result.ok) {
            std::fprintf(stderr, "%s: %s\n", kName, result.error.c_str());
            return 1;
        }
        std::printf("Wrote %s with %d samples (%.1f MB)\n", result.dispPath.c_str(),
                    result.sampleFiles, static_cast<double>(result.bytes) / (1024.0 * 1024.0));
    }
    if (userDir != nullptr) {
        bool written = false;
        std::string error;
        if (!testdata::WriteDemoUserSettings(userDir, written, error)) {
            std::fprintf(stderr, "%s: %s\n", kName, error.c_str());
            return 1;
        }
        std::printf(written ? "Wrote the demo's user settings into %s\n"
                            : "Kept the demo's user settings in %s\n",
                    userDir);
    }
    return 0;
}
