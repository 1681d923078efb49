/*
 * Copies the build's prepared demo organ into a folder and reports it in the same result the
 * generator gives, generating it instead when the prepared disposition file is absent.
 */
#include "support/DemoOrganCopy.h"

#include "BuildPaths.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

testdata::DemoOrganResult CopyDemoOrgan(const std::string& folder)
{
    const fs::path prepared(PELMORA_TEST_DEMO_DIR);
    std::error_code error;
    if (!fs::is_regular_file(prepared / testdata::DemoDispName, error))
        return testdata::WriteDemoOrgan(folder);
    testdata::DemoOrganResult result;
    fs::create_directories(folder, error);
    fs::copy(prepared, folder, fs::copy_options::recursive | fs::copy_options::overwrite_existing, error);
    if (error) {
        result.error = "cannot copy the demo organ into " + folder + ": " + error.message();
        return result;
    }
    // As the generator counts: every file's bytes, every file but the disposition a sample.
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file())
            continue;
        result.bytes += entry.file_size();
        if (entry.path().filename() != testdata::DemoDispName)
            ++result.sampleFiles;
    }
    // A failed copy returns before this point, so its result keeps `ok` false with no byte or
    // sample counts.
    result.dispPath = (fs::path(folder) / testdata::DemoDispName).string();
    result.ok = true;
    return result;
}
