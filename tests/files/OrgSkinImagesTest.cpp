// The disposition's own button and drawstop pictures: scaling into their
// boxes, file names resolved against the disposition's folder, and the
// organ's image tables filled from the "Img" section.
#include "foundation/DispKeyTable.h"
#include "files/OrgFile.h"
#include "files/OrgSkinImages.h"
#include "console/OrgImages.h"
#include "foundation/OrgIniFile.h"
#include "foundation/OrgIniValues.h"
#include "support/ScriptedPrompt.h"
#include "support/TempDir.h"
#include "support/TestGui.h"

#include <gtest/gtest.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/imagpng.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

#include <string>

namespace {

// Writes a PNG of one colour into `dir` and answers its name.
std::string WritePng(const TempDir& dir, const std::string& name, int width, int height,
                     unsigned char r = 100, unsigned char g = 50, unsigned char b = 25)
{
    // Registers the PNG handler only when none is found, so repeated calls never add a second one;
    // without a handler the PNG save below fails.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    wxImage image(width, height);
    image.SetRGB(wxRect(0, 0, width, height), r, g, b);
    EXPECT_TRUE(image.SaveFile(wxString::FromUTF8(dir.File(name)), wxBITMAP_TYPE_PNG));
    return name;
}

TEST(OrgSkinImages, PicturesAreScaledIntoTheirBoxes)
{
    TempDir dir;
    const wxString folder = wxString::FromUTF8(dir.Path());
    // Each case is a picture's size, the box it must fit and the size expected after loading. For
    // example, 64x16 in a 32x32 box halves to 32x8, and 1000x1 in 32x32 becomes 32 wide while the
    // height stays at 1.
    const struct {
        int width;
        int height;
        int boxWidth;
        int boxHeight;
        int scaledWidth;
        int scaledHeight;
    } cases[] = {
        {64, 64, 32, 32, 32, 32},   {64, 16, 32, 32, 32, 8},   {16, 64, 32, 32, 8, 32},
        {32, 32, 32, 32, 32, 32},   {156, 138, 78, 69, 78, 69}, {78, 69, 78, 69, 78, 69},
        {1000, 1, 32, 32, 32, 1},   {1, 1000, 78, 69, 1, 69},
    };
    for (const auto& c : cases) {
        // The name is built from the size, so each case writes its own file in the shared folder.
        const std::string name = WritePng(dir, std::to_string(c.width) + "x" +
                                                   std::to_string(c.height) + ".png",
                                          c.width, c.height);
        OrgImage image;
        // The PNG file name is streamed into each check, so a failure shows which case broke;
        // ASSERT ends the loop at the first picture that does not load.
        ASSERT_TRUE(LoadSkinImage(name, folder, c.boxWidth, c.boxHeight, image)) << name;
        EXPECT_EQ(image.GetWidth(), c.scaledWidth) << name;
        EXPECT_EQ(image.GetHeight(), c.scaledHeight) << name;
    }
}

TEST(OrgSkinImages, NamesAreResolvedAgainstTheDispositionFolder)
{
    TempDir dir;
    const wxString folder = wxString::FromUTF8(dir.Path());
    ASSERT_TRUE(wxFileName::Mkdir(folder + "/Skin"));
    WritePng(dir, "Skin/Button.png", 8, 8);
    OrgImage image;
    // Backslashes and a different letter case must still find Skin/Button.png.
    EXPECT_TRUE(LoadSkinImage("skin\\button.PNG", folder, 32, 32, image)) << "written on Windows";
    // Dot segments in a relative name are folded away before the file is looked up.
    EXPECT_TRUE(LoadSkinImage("./Skin/../Skin/Button.png", folder, 32, 32, image));
    // An absolute name ignores the folder it is given, here one that does not exist.
    EXPECT_TRUE(LoadSkinImage(folder + "/Skin/Button.png", "/nowhere", 32, 32, image));
    EXPECT_FALSE(LoadSkinImage("Skin/Missing.png", folder, 32, 32, image));
    // A leading tilde expands to the home folder instead of being joined to the disposition
    // folder.
    EXPECT_EQ(ResolveSkinImagePath("~/x.png", folder), wxGetHomeDir() + "/x.png");
}

TEST(OrgSkinImages, AFileThatIsNoImageDoesNotLoad)
{
    TempDir dir;
    dir.Write("bad.png", "no picture here");
    OrgImage image;
    EXPECT_FALSE(LoadSkinImage("bad.png", wxString::FromUTF8(dir.Path()), 32, 32, image));
    // A failed load must not leave a half-filled image behind.
    EXPECT_FALSE(image.IsOk());
}

// An organ whose disposition lies in a temporary folder, with known images
// and offsets in its tables.
class SkinImagesGui : public ::testing::Test {
protected:
    void SetUp() override
    {
        DispKeyMode = 1;
        // Placing the disposition inside the temporary folder makes relative image names resolve
        // there, where WritePng puts its files.
        organ.DispositionPath = wxString::FromUTF8(dir.File("Organ.disp"));
        organ.DispositionFile = wxFileName(organ.DispositionPath);
        // ReadConsoleImages reads through values, so the keys written by Set reach it.
        values.file = &file;
    }
    void Set(const wxString& key, const wxString& value) { file.SetValue("Img", key, value); }

    TempDir dir;
    OrgFile organ;
    OrgIniFile file;
    OrgIniValues values;
};

TEST_F(SkinImagesGui, ImagesReplaceTheBuiltInOnes)
{
    PELMORA_REQUIRE_GUI();
    const OrgImage builtIn = ToOrgImage(wxImage(32, 32));
    organ.ButtonImages[5] = builtIn;
    organ.DrawstopImageOffsets[3][0] = 11;
    organ.DrawstopImageOffsets[3][1] = 12;
    Set("Btn0", WritePng(dir, "b.png", 64, 16));
    // An empty name must keep the built-in image already in slot 5.
    Set("Btn5", "");
    Set("DS3", WritePng(dir, "d.png", 156, 138, 100, 50, 25));
    Set("DS4", "d.png");
    // The offsets are read as text, and the negative Y must survive.
    Set("DSX4", "5");
    Set("DSY4", "-7");

    organ.ReadConsoleImages(values);
    // No prompt may appear when every named file loads.
    EXPECT_TRUE(TestPrompt().asked.empty());
    EXPECT_EQ(organ.ButtonImages[0].GetWidth(), 32);
    EXPECT_EQ(organ.ButtonImages[0].GetHeight(), 8);
    EXPECT_EQ(organ.ButtonImageFiles[0], "b.png");
    EXPECT_TRUE(organ.ButtonImages[5] == builtIn) << "an empty name keeps the image";
    EXPECT_EQ(organ.DrawstopImages[3].GetWidth(), 78);
    EXPECT_EQ(organ.DrawstopImages[3].GetHeight(), 69);
    EXPECT_EQ(organ.DrawstopImageFiles[3], "d.png");
    EXPECT_EQ(organ.DrawstopImageOffsets[3][0], 11) << "no DSX3: the offset stays";
    EXPECT_EQ(organ.DrawstopImageOffsets[3][1], 12);
    EXPECT_EQ(organ.DrawstopImageOffsets[4][0], 5);
    EXPECT_EQ(organ.DrawstopImageOffsets[4][1], -7);

    const wxImage grey = ToWxImage(organ.DrawstopImagesGrey[3]);
    // The grey copy is expected to carry 0.2 times the sum of the channels: 0.2 x 175 = 35,
    // allowing for rounding.
    EXPECT_NEAR(grey.GetRed(10, 10), 35, 1); // 0.2 x (100 + 50 + 25)
    EXPECT_EQ(grey.GetRed(10, 10), grey.GetBlue(10, 10));
}

TEST_F(SkinImagesGui, AnUnloadableFileIsReportedOnceAndChangesNothing)
{
    PELMORA_REQUIRE_GUI();
    wxImage marked(78, 69);
    marked.SetRGB(3, 4, 200, 100, 50);
    const OrgImage builtIn = ToOrgImage(marked);
    organ.DrawstopImages[2] = builtIn;
    organ.DrawstopImageOffsets[2][0] = 4;
    Set("DS2", "missing.png");
    Set("DSX2", "9");
    // Queues the answer for the one error prompt the missing file raises.
    TestPrompt().Answer({wxNO});
    organ.ReadConsoleImages(values);
    ASSERT_EQ(TestPrompt().asked.size(), 1u);
    EXPECT_TRUE(TestPrompt().asked[0].message.Contains("Can not load image file\nmissing.png"));
    // The built-in image stays, and the DSX2 value of 9 is not applied; only the file name is
    // recorded.
    EXPECT_TRUE(organ.DrawstopImages[2] == builtIn);
    EXPECT_EQ(organ.DrawstopImageOffsets[2][0], 4);
    EXPECT_EQ(organ.DrawstopImageFiles[2], "missing.png");
}

} // namespace
