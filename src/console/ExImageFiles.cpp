/*
 * Maps stored picture paths to files and back, and loads one picture into a bitmap. A stored path
 * beginning with "*" lies under an "hdimages" folder found in the executable's folder or its
 * parent; any other path lies relative to the loaded organ's disposition folder.
 * ResolveExImagePath and MakeExImagePath are the two directions of that mapping. LoadExImage
 * resolves the path, then reads ".PPIC" files through LoadPpicFile and DecodePpicImage
 * (descramble, check the PNG header's size, decode) and other files through wxImage. Every folder
 * lookup starts from GetExProgramPath, so its override moves all of them at once.
 */
#include "console/ExImageFiles.h"

#include "files/OrgFile.h"
#include "files/OrgSkinImages.h"
#include "files/PpicCipher.h"
#include "platform/OrgGlobals.h"
#include "console/OrgImages.h"
#include "foundation/OrgUtil.h"

#include <wx/bitmap.h>
#include <wx/file.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/stdpaths.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// Override of the executable's path; empty means the running executable is used.
wxString programPath;
// Empties the override when the hook runs, so GetExProgramPath falls back to the running
// executable.
const OrgResetHook resetProgramPath([] { programPath.clear(); });

const wxString HdImages = "hdimages";

// The program's folder and its parent, without a trailing separator.
wxString ProgramFolder()
{
    return wxFileName(GetExProgramPath()).GetPath();
}

// Drops the last folder: "/opt/app" gives "/opt". When no folder is left and the path comes out
// empty, "/" is returned, so callers never join onto an empty string.
wxString ParentFolder(const wxString& folder)
{
    wxFileName name = wxFileName::DirName(folder);
    if (name.GetDirCount() > 0)
        name.RemoveLastDir();
    wxString path = name.GetPath();
    return path.empty() ? wxString("/") : path;
}

// Adds a separator only when the folder lacks one, so Join("/", "x") gives "/x", not "//x".
wxString Join(const wxString& folder, const wxString& rest)
{
    return folder.EndsWith("/") ? folder + rest : folder + "/" + rest;
}

// Resolves "." and ".." and makes the path absolute against the current working directory, so both
// branches of ResolveExImagePath answer in the same form.
wxString Normalised(const wxString& path)
{
    wxFileName name(path);
    name.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_ABSOLUTE);
    return name.GetFullPath();
}

// `full` begins with `base` (without regard to case) followed by a separator
// or its end; `rest` gets what follows `base`.
bool StartsWithFolder(const wxString& full, const wxString& base, wxString& rest)
{
    // Example: base "/opt/app/hdimages" and full "/opt/app/hdimages/skin/a.png" leave rest
    // "/skin/a.png" and match. Full "/opt/app/hdimagesX/a.png" leaves "X/a.png" and fails, so a
    // sibling folder sharing the prefix is not taken for the base.
    if (full.length() < base.length() || full.Left(base.length()).CmpNoCase(base) != 0)
        return false;
    rest = full.Mid(base.length());
    return rest.empty() || rest[0] == '/';
}

// Each handler is added only if absent, so repeated calls register no duplicates.
void EnsureImageHandlers()
{
    // The program registers these at start; tests and tools may load earlier.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    if (!wxImage::FindHandler(wxBITMAP_TYPE_JPEG))
        wxImage::AddHandler(new wxJPEGHandler);
    if (!wxImage::FindHandler(wxBITMAP_TYPE_GIF))
        wxImage::AddHandler(new wxGIFHandler);
}

// A panel picture claiming more pixels than any screen could use is refused
// before the decoder allocates them.
constexpr uint64_t MaxPpicPixels = uint64_t(64) * 1024 * 1024;

bool PlausiblePngSize(const uint8_t* data, size_t size)
{
    // This is the PNG signature. Bytes 12..15 must name the first chunk "IHDR", whose width and
    // height follow as big-endian 32-bit words at 16 and 20. The 24-byte minimum keeps every read
    // inside the buffer.
    static const uint8_t header[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (size < 24 || !std::equal(header, header + 8, data) || std::string(data + 12, data + 16) != "IHDR")
        return false;
    auto word = [data](size_t at) {
        return (uint32_t(data[at]) << 24) | (uint32_t(data[at + 1]) << 16) |
               (uint32_t(data[at + 2]) << 8) | uint32_t(data[at + 3]);
    };
    const uint64_t w = word(16);
    const uint64_t h = word(20);
    // The product is taken in 64 bits so two large 32-bit sides cannot wrap. Example: 8192 x 8192
    // is exactly 64 Mi pixels and passes; 8193 x 8192 is refused, as is any zero side.
    return w > 0 && h > 0 && w * h <= MaxPpicPixels;
}

bool LoadPpicFile(const wxString& path, wxImage& image)
{
    wxFile file;
    if (!file.Open(path, wxFile::read))
        return false;
    const wxFileOffset length = file.Length();
    // Empty files, files whose length cannot be read (negative), and files beyond MaxPpicBytes are
    // refused before any buffer is allocated.
    if (length <= 0 || static_cast<uint64_t>(length) > MaxPpicBytes)
        return false;
    std::vector<uint8_t> bytes(static_cast<size_t>(length));
    // A short read fails the load rather than decoding a partial buffer.
    if (file.Read(bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        return false;
    // The buffer is owned here because DecodePpicImage descrambles it in place.
    return DecodePpicImage(bytes.data(), bytes.size(), image);
}

} // namespace

wxString GetExProgramPath()
{
    // A non-empty override wins; otherwise the running executable's path is returned.
    if (!programPath.empty())
        return programPath;
    return wxStandardPaths::Get().GetExecutablePath();
}

void SetExProgramPath(const wxString& path)
{
    programPath = path;
}

wxString ResolveExImagePath(const wxString& stored)
{
    if (!theOrgan)
        return stored;
    if (stored.StartsWith("*")) {
        wxString rest = stored.Mid(1);
        rest.Replace("\\", "/");
        while (rest.StartsWith("/"))
            rest.Remove(0, 1);
        wxString hdimages = Join(ProgramFolder(), HdImages);
        // The folder the file lies in decides, not the file: a skin's pictures
        // may be missing one by one without the shared folder moving.
        if (!wxFileName::DirExists(wxFileName(Join(hdimages, rest)).GetPath()))
            hdimages = Join(ParentFolder(ProgramFolder()), HdImages);
        wxString path;
        ResolveOrganPath(rest, hdimages, path);
        return Normalised(path);
    }
    // Any path without "*" goes through the skin-image resolver against the loaded organ's
    // disposition folder.
    return Normalised(ResolveSkinImagePath(stored, DispositionFolder(*theOrgan)));
}

wxString MakeExImagePath(const wxString& full)
{
    if (!theOrgan)
        return full;
    wxString written = full;
    written.Replace("\\", "/");
    const wxString program = ProgramFolder();
    wxString rest;
    // The program's own hdimages is tried before the one beside the program's folder, in the same
    // order ResolveExImagePath looks. The rest keeps its leading "/", which ResolveExImagePath
    // strips again.
    if (StartsWithFolder(written, Join(program, HdImages), rest) ||
        StartsWithFolder(written, Join(ParentFolder(program), HdImages), rest))
        return "*" + rest;
    wxFileName name(written);
    // A file outside both hdimages folders is stored relative to the disposition folder and
    // written with "/" on every platform.
    name.MakeRelativeTo(DispositionFolder(*theOrgan));
    return name.GetFullPath(wxPATH_UNIX);
}

bool DecodePpicImage(uint8_t* data, size_t size, wxImage& image)
{
    // The image is cleared first so every failing return leaves it invalid.
    image = wxImage();
    if (!data || size == 0 || size > MaxPpicBytes)
        return false;
    // Descrambling happens in the caller's buffer, so data no longer holds the file's bytes
    // afterwards. The header check then runs on the descrambled bytes.
    DescramblePpic(data, size);
    if (!PlausiblePngSize(data, size))
        return false;
    // Silences wx's own error logging for the decode; failure shows only in the return value.
    wxLogNull quiet;
    std::unique_ptr<wxImage> decoded(ImageFromMemory(data, size));
    if (!decoded->IsOk())
        return false;
    image = *decoded;
    return true;
}

bool LoadExImage(wxBitmap& out, const wxString& stored)
{
    // Emptied first so a failure never leaves an earlier picture behind.
    out = wxBitmap();
    if (!theOrgan)
        return false;
    const wxString full = ResolveExImagePath(stored);
    // A bad file is reported by the caller in its own words.
    wxLogNull quiet;
    EnsureImageHandlers();
    wxImage image;
    // Right(5) compares the last five characters, so "a.ppic" and "A.PPIC" both count. Either
    // branch leaves image invalid on failure, and a missing file skips both, so the IsOk check
    // below decides the result.
    if (full.Right(5).CmpNoCase(".PPIC") == 0 && wxFileName::FileExists(full))
        LoadPpicFile(full, image);
    else if (wxFileName::FileExists(full))
        image.LoadFile(full, wxBITMAP_TYPE_ANY);
    if (!image.IsOk())
        return false;
    // The image is converted at screen depth; an image that cannot become a bitmap still fails.
    out = wxBitmap(image, wxBITMAP_SCREEN_DEPTH);
    return out.IsOk();
}
