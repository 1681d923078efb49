// Where the bitmap panels find their pictures, and loading them, from the
// scrambled ".PPIC" form too.
#include "ExTestSupport.h"
#include "files/PpicCipher.h"
#include "support/TestGui.h"

#include <gtest/gtest.h>
#include <wx/bitmap.h>
#include <wx/log.h>

#include <fstream>
#include <numeric>
#include <unistd.h>
#include <vector>

using ex_test::PanelFiles;

namespace {

// Copies each character of the text into a byte buffer, so an empty string gives an empty buffer;
// the decoder tests use it to pass raw bytes with an explicit length.
std::vector<uint8_t> Bytes(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

// A stored name starting with "*" resolves into an hdimages folder, and every other name resolves
// against the organ's folder. Backslashes count as separators and "." and ".." are collapsed, so
// "..\\shared\\knob.png" lands in <root>/shared.
TEST(ExImagePaths, ResolveAndStoreAgainstProgramAndDisposition)
{
    PanelFiles files;
    struct Case {
        const char* stored;
        const char* expected; // below the root
    };
    // Before <root>/bin/hdimages/panels exists: the folder beside the program's.
    const Case beside[] = {
        {"*\\panels\\bg.png", "hdimages/panels/bg.png"},
        {"*/panels/bg.png", "hdimages/panels/bg.png"},
        {"img\\knob.png", "organ/img/knob.png"},
        {"..\\shared\\knob.png", "shared/knob.png"},
        {"./img/../img/knob.png", "organ/img/knob.png"},
    };
    for (const Case& c : beside)
        EXPECT_EQ(ResolveExImagePath(c.stored), files.Root(c.expected)) << c.stored;

    // Once <root>/bin/hdimages/panels exists, "*" names resolve there instead of the hdimages
    // folder beside the program's.
    std::filesystem::create_directories(files.root.File("bin/hdimages/panels"));
    EXPECT_EQ(ResolveExImagePath("*\\panels\\bg.png"), files.Root("bin/hdimages/panels/bg.png"));
    EXPECT_EQ(ResolveExImagePath("*/panels/bg.png"), files.Root("bin/hdimages/panels/bg.png"));

    // A name written with other letter case finds the file on disk.
    files.root.Write("organ/Img/Knob.PNG", "x");
    // The stored name is all lower case, but the path returned keeps the letter case found on
    // disk.
    EXPECT_EQ(ResolveExImagePath("img\\knob.png"), files.Organ("Img/Knob.PNG"));

    const Case stores[] = {
        {"HDIMAGES/x.png", "*/x.png"},
        {"hdimages/skins/a.def", "*/skins/a.def"},
        {"bin/hdimages/y.png", "*/y.png"},
        {"organ/img/knob.png", "img/knob.png"},
        {"shared/knob.png", "../shared/knob.png"},
        {"hdimagesX/z.png", "../hdimagesX/z.png"},
    };
    for (const Case& c : stores)
        EXPECT_EQ(MakeExImagePath(files.Root(c.stored)), c.expected) << c.stored;
}

TEST(ExImagePaths, WithoutAnOrganTheArgumentComesBack)
{
    PanelFiles files;
    // With the global organ pointer cleared, both calls pass their text through untouched, even an
    // absolute path.
    theOrgan = nullptr;
    for (const char* text : {"*\\panels\\bg.png", "img/knob.png", "/abs/x.png"}) {
        EXPECT_EQ(ResolveExImagePath(text), text);
        EXPECT_EQ(MakeExImagePath(text), text);
    }
}

// Counts what reaches the framework's log.
class CountingLog : public wxLog {
public:
    // Installs itself as the active log target and restores the previous one when destroyed. The
    // records counted are only those made while the object is alive.
    CountingLog() : previous_(wxLog::SetActiveTarget(this)) {}
    ~CountingLog() override { wxLog::SetActiveTarget(previous_); }
    int records = 0;

protected:
    // Every record counts, whatever its level; the text is discarded.
    void DoLogRecord(wxLogLevel, const wxString&, const wxLogRecordInfo&) override { ++records; }

private:
    wxLog* previous_;
};

// Compares only the RGB bytes, three per pixel, so alpha is ignored. A 7 x 5 image compares 105
// bytes. The sizes are checked first so that the second buffer is at least as long as the first.
bool SamePixels(const wxBitmap& a, const wxBitmap& b)
{
    const wxImage x = a.ConvertToImage();
    const wxImage y = b.ConvertToImage();
    return x.GetSize() == y.GetSize() &&
           std::equal(x.GetData(), x.GetData() + 3 * x.GetWidth() * x.GetHeight(), y.GetData());
}

TEST(ExImageLoadGui, LoadsPicturesAndPpicAndFailsCleanly)
{
    PELMORA_REQUIRE_GUI();
    PanelFiles files;
    // The three formats get distinct sizes, so each load below is checked by its dimensions.
    PanelFiles::WritePicture(files.Organ("a.png"), 7, 5, *wxRED);
    PanelFiles::WritePicture(files.Organ("b.jpg"), 9, 4, *wxBLUE, wxBITMAP_TYPE_JPEG);
    PanelFiles::WritePicture(files.Organ("c.gif"), 3, 6, *wxGREEN, wxBITMAP_TYPE_GIF);
    const std::string png = files.root.File("organ/a.png");
    // An empty string back from ConvertPpicFile means the conversion succeeded.
    ASSERT_EQ(ConvertPpicFile(png, files.root.File("organ/a.PPIC"), false), "");
    // The lower-case extension checks that the scrambled form is recognised in either case.
    ASSERT_EQ(ConvertPpicFile(png, files.root.File("organ/lower.ppic"), false), "");

    struct Case {
        const char* stored;
        int w, h;
    };
    for (const Case& c : {Case{"a.png", 7, 5}, Case{"b.jpg", 9, 4}, Case{"c.gif", 3, 6},
                          Case{"a.PPIC", 7, 5}, Case{"lower.ppic", 7, 5}}) {
        wxBitmap bitmap;
        ASSERT_TRUE(LoadExImage(bitmap, c.stored)) << c.stored;
        EXPECT_EQ(bitmap.GetSize(), wxSize(c.w, c.h)) << c.stored;
    }
    wxBitmap plain, scrambled;
    ASSERT_TRUE(LoadExImage(plain, "a.png"));
    ASSERT_TRUE(LoadExImage(scrambled, "a.PPIC"));
    // The scrambled copy must decode to exactly the pixels of the PNG it came from.
    EXPECT_TRUE(SamePixels(plain, scrambled));

    // Broken scrambled files: cut short, one byte changed, above the cap; a
    // PNG under the scrambled name; files that are no picture or missing.
    const std::string whole = TempDir::Read(files.root.File("organ/a.PPIC"));
    files.root.Write("organ/short.ppic", whole.substr(0, whole.size() / 2));
    std::string corrupt = whole;
    // Flips the bits of one byte inside the file, leaving its length unchanged.
    corrupt[20] = static_cast<char>(corrupt[20] ^ 0x55);
    files.root.Write("organ/corrupt.ppic", corrupt);
    const std::string huge = files.root.Write("organ/huge.ppic", "");
    // Grows the empty file to one byte past MaxPpicBytes without writing any content, so only a
    // size check can reject it.
    ASSERT_EQ(truncate(huge.c_str(), static_cast<off_t>(MaxPpicBytes + 1)), 0);
    // A real PNG under a .ppic name must fail, because that extension means the bytes are
    // descrambled before decoding.
    files.root.Write("organ/plain.ppic", TempDir::Read(png));
    files.root.Write("organ/text.png", "no picture");
    files.root.Write("organ/empty.ppic", "");

    // Every failure below must stay silent; any log record would break the zero count checked
    // afterwards.
    CountingLog log;
    for (const char* stored : {"short.ppic", "corrupt.ppic", "huge.ppic", "plain.ppic",
                               "text.png", "empty.ppic", "missing.png", "missing.ppic", ""}) {
        // Starting from a valid picture proves that a failed load leaves the bitmap invalid
        // instead of keeping the old pixels.
        wxBitmap bitmap = plain;
        EXPECT_FALSE(LoadExImage(bitmap, stored)) << stored;
        EXPECT_FALSE(bitmap.IsOk()) << stored;
    }
    EXPECT_EQ(log.records, 0);

    // Without an organ, even a file that loaded before fails.
    theOrgan = nullptr;
    wxBitmap none = plain;
    EXPECT_FALSE(LoadExImage(none, "a.png"));
    EXPECT_FALSE(none.IsOk());
}

TEST(ExImageLoad, DecodingGarbageGivesNoImage)
{
    // The cases are empty input, one byte, and 300 copies of the byte that starts a PNG signature.
    // The image starts as a valid 2 x 2 picture, so each failure must also leave it invalid.
    for (const std::string& text : {std::string(), std::string("x"), std::string(300, '\x89')}) {
        std::vector<uint8_t> data = Bytes(text);
        wxImage image(2, 2);
        EXPECT_FALSE(DecodePpicImage(data.data(), data.size(), image));
        EXPECT_FALSE(image.IsOk());
    }
    // A PNG header claiming 100000 x 100000 pixels is refused before decoding.
    std::vector<uint8_t> huge = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13,
                                 'I', 'H', 'D', 'R', 0, 1, 0x86, 0xa0, 0, 1, 0x86, 0xa0,
                                 8, 2, 0, 0, 0};
    // The header is scrambled in place first, because DecodePpicImage takes the scrambled form.
    // The refusal therefore has to come from the size in the header, since the data ends before
    // any pixels.
    ScramblePpic(huge.data(), huge.size());
    wxImage image;
    EXPECT_FALSE(DecodePpicImage(huge.data(), huge.size(), image));
}

} // namespace
