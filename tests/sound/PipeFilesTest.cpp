/*
 * Tests PipeFiles::Resolve, which turns one pipe entry of a stop and the stop's release settings
 * into file paths, release limits and flags. Each case in the first test starts from the same
 * three-pipe stop, changes pipe 1 or the stop's settings, resolves the pipe against the organ's
 * disposition path and checks every output field. The second test covers indices outside the stop,
 * a missing base folder, absolute names and names that climb out of the organ's folder.
 */
#include "sound/PipeFiles.h"

#include "model/OrgStopCommon.h"
#include "support/StopRecordSupport.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <wx/filefn.h>

#include <functional>
#include <string>

namespace {

// An organ folder with one pipe file and release folders whose names differ in
// letter case from the definition's texts.
struct OrganFolder {
    TempDir dir;
    wxString organ; // the disposition's path
    OrganFolder()
    {
        // Each parent is listed before its children, because wxMkdir makes only the last folder of
        // the path.
        for (const char* folder : {"pipes", "pipes/a", "pipes/a/Rel", "pipes/a/mid"})
            wxMkdir(wxString::FromUTF8(dir.File(folder)));
        // The same file name sits in the main folder and in two release folders, so a release
        // folder resolves by the main file's name. "Rel" is in a different case from the "rel" the
        // cases ask for.
        dir.Write("pipes/a/036-C.wav", "x");
        dir.Write("pipes/a/Rel/036-C.wav", "x");
        dir.Write("pipes/a/mid/036-C.wav", "x");
        // The disposition file is never written; only its folder serves as the base for relative
        // names.
        organ = wxString::FromUTF8(dir.File("demo.disp"));
    }
    wxString At(const std::string& name) const { return wxString::FromUTF8(dir.File(name)); }
};

} // namespace

TEST(PipeFilesResolve, FollowsTheReleaseConventions)
{
    OrganFolder folder;
    struct Expect {
        wxString main, longPath, mid, shortPath;
        int16_t midLimit, shortLimit;
        // This counts the files found. The main file alone gives 1, the long release 2, the middle
        // release 3 and the short release 4.
        int resolved;
        bool reference, tail;
    };
    struct Case {
        const char* name;
        std::function<void(OrgStopCommon&)> setUp; // pipe 1 of 3
        Expect expect;
    };
    const wxString main = folder.At("pipes/a/036-C.wav");
    const Case cases[] = {
        {"reference",
         [](OrgStopCommon& s) {
             // A reference is kept as written, and it gets no release even though a release folder
             // is set.
             s.Pipe[1] = "REF:002:005:010";
             s.LongRelDir = "rel";
         },
         {"REF:002:005:010", "", "", "", 0, 0, 1, true, false}},
        {"no long release named: the tail, nothing more",
         [](OrgStopCommon& s) {
             // Without a long release folder the middle folder is not used, though both limits are
             // still copied. Only the tail release is left.
             s.MidRelLimit = 300;
             s.ShortRelLimit = 100;
             s.MidRelDir = "mid";
             s.ShortRelDir = "mid";
         },
         {main, "", "", "", 300, 100, 1, false, true}},
        {"long file dot",
         [](OrgStopCommon& s) {
             // A "." as the pipe's long file means the tail release: resolved is 2 but there is no
             // long path.
             s.LongRelFile[1] = ".";
             s.LongRelDir = "rel";
         },
         {main, "", "", "", 0, 0, 2, false, true}},
        {"long folder dot, middle dot is a folder",
         [](OrgStopCommon& s) {
             // A "." as the middle folder resolves to the main file itself.
             s.LongRelDir = ".";
             s.MidRelDir = ".";
             s.MidRelLimit = 200;
         },
         {main, "", main, "", 200, 0, 3, false, true}},
        {"release folder, case of the disk",
         [](OrgStopCommon& s) { s.LongRelDir = "rel"; },
         {main, folder.At("pipes/a/Rel/036-C.wav"), "", "", 0, 0, 2, false, false}},
        {"own files and limits; missing files as written",
         [](OrgStopCommon& s) {
             // A pipe's own files outrank the folders. A missing file is normalised against the
             // organ folder: backslashes become slashes, and "." and ".." steps are removed. Its
             // letter case stays as written.
             s.LongRelFile[1] = "Pipes\\A\\long.wav";
             s.MidRelFile[1] = "pipes/a/mid/../mid/m.wav";
             s.ShortRelFile[1] = "./s.wav";
             // These pipe limits win over the stop's MidRelLimit of 999.
             s.PipeMidRelLimit[1] = 400;
             s.PipeShortRelLimit[1] = 50;
             s.MidRelLimit = 999;
         },
         {main, folder.At("Pipes/A/long.wav"), folder.At("pipes/a/mid/m.wav"), folder.At("s.wav"),
          400, 50, 4, false, false}},
        {"middle limit from the stop; short release from its folder",
         [](OrgStopCommon& s) {
             s.LongRelDir = "rel";
             s.MidRelDir = "mid";
             // The "short" folder does not exist, so the expected path keeps the written case
             // "Pipes/A/…/036-c.wav" rather than the case on disk.
             s.ShortRelDir = "short";
             s.MidRelLimit = 250;
             s.PipeShortRelLimit[1] = 80;
         },
         {main, folder.At("pipes/a/Rel/036-C.wav"), folder.At("pipes/a/mid/036-C.wav"),
          folder.At("Pipes/A/short/036-c.wav"), 250, 80, 4, false, false}},
        {"both middle limits 0: no middle, no short",
         [](OrgStopCommon& s) {
             s.LongRelDir = "rel";
             s.MidRelDir = "mid";
             s.ShortRelDir = "mid";
             // Both middle limits are 0, so neither middle nor short release is taken, though
             // shortLimit still reads 100.
             s.ShortRelLimit = 100;
         },
         {main, folder.At("pipes/a/Rel/036-C.wav"), "", "", 0, 100, 2, false, false}},
        {"no middle folder stops the chain",
         [](OrgStopCommon& s) {
             s.LongRelDir = "rel";
             s.MidRelLimit = 250;
             s.ShortRelLimit = 100;
             s.ShortRelDir = "mid";
         },
         {main, folder.At("pipes/a/Rel/036-C.wav"), "", "", 250, 100, 2, false, false}},
        {"home folder is an ordinary name",
         [](OrgStopCommon& s) { s.LongRelFile[1] = "~/x.wav"; },
         {main, folder.At("~/x.wav"), "", "", 0, 0, 2, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OrgStopCommon stop;
        SetPipeCount(stop, 3);
        // The backslashes and the wrong letter case still find "pipes/a/036-C.wav" on disk.
        stop.Pipe[1] = "Pipes\\A\\036-c.wav";
        c.setUp(stop);
        PipeFiles files;
        files.Resolve(stop, 1, folder.organ);
        EXPECT_EQ(files.mainPath, c.expect.main);
        EXPECT_EQ(files.longPath, c.expect.longPath);
        EXPECT_EQ(files.midPath, c.expect.mid);
        EXPECT_EQ(files.shortPath, c.expect.shortPath);
        EXPECT_EQ(files.midLimit, c.expect.midLimit);
        EXPECT_EQ(files.shortLimit, c.expect.shortLimit);
        EXPECT_EQ(files.resolved, c.expect.resolved);
        EXPECT_EQ(files.isReference, c.expect.reference);
        EXPECT_EQ(files.tailRelease, c.expect.tail);
        EXPECT_EQ(files.ownLongFile, !stop.LongRelFile[1].empty());
        EXPECT_EQ(files.ownMidFile, c.expect.resolved > 2 && !stop.MidRelFile[1].empty());
        EXPECT_EQ(files.ownMidLimit, stop.PipeMidRelLimit[1] > 0 && !c.expect.reference);
    }
}

TEST(PipeFilesResolve, OutOfRangeOrWithoutFolderFindsNothing)
{
    OrganFolder folder;
    OrgStopCommon stop;
    SetPipeCount(stop, 2);
    stop.Pipe[0] = "pipes/a/036-C.wav";
    stop.LongRelDir = "rel";
    PipeFiles files;
    // A valid pipe first gives resolved 2, so the zeroes that follow show that an earlier result
    // is cleared.
    files.Resolve(stop, 0, folder.organ);
    EXPECT_EQ(files.resolved, 2);
    // Index 2 equals the pipe count, one past the last pipe.
    for (int n : {-1, 2, 500}) {
        files.Resolve(stop, n, folder.organ);
        EXPECT_EQ(files.mainPath, "") << n;
        EXPECT_EQ(files.longPath, "") << n;
        EXPECT_EQ(files.resolved, 0) << n;
        EXPECT_FALSE(files.tailRelease) << n;
    }
    // Relative names are never taken against the working directory.
    files.Resolve(stop, 0, wxString());
    EXPECT_EQ(files.mainPath, "");
    EXPECT_EQ(files.longPath, "");
    // Absolute names need no folder; ".." is normalised. They are taken as
    // written, letter case too.
    stop.LongRelDir = "Rel";
    stop.Pipe[0] = folder.At("pipes/x/../a/036-C.wav");
    files.Resolve(stop, 0, wxString());
    EXPECT_EQ(files.mainPath, folder.At("pipes/a/036-C.wav"));
    EXPECT_EQ(files.longPath, folder.At("pipes/a/Rel/036-C.wav"));
    // A name that climbs out of the organ's folder stays outside it.
    stop.Pipe[0] = "../elsewhere/p.wav";
    files.Resolve(stop, 0, folder.organ);
    // BeforeLast('/') gives the temporary folder's parent, where "../elsewhere" lands.
    EXPECT_EQ(files.mainPath, wxString::FromUTF8(folder.dir.Path()).BeforeLast('/') +
                                  "/elsewhere/p.wav");
}
