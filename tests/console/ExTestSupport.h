#pragma once
// What the bitmap panel tests share: a temporary installation (the program in
// <root>/bin, an organ's disposition in <root>/organ) with the loaded organ,
// and pictures written there with the framework's own image writers.
#include "ConsoleTestSupport.h"
#include "console/ExImageFiles.h"
#include "console/ExPanelObjects.h"
#include "support/TempDir.h"

#include <wx/bitmap.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/file.h>

#include <filesystem>
#include <string>

namespace ex_test {

class PanelFiles {
public:
    PanelFiles()
    {
        std::filesystem::create_directories(root.File("bin"));
        std::filesystem::create_directories(root.File("organ"));
        SetExProgramPath(Root("bin/pelmora"));
        organ->DispositionPath = Root("organ/Test.disp");
        for (wxImageHandler* handler :
             {static_cast<wxImageHandler*>(new wxPNGHandler), static_cast<wxImageHandler*>(new wxJPEGHandler),
              static_cast<wxImageHandler*>(new wxGIFHandler)}) {
            if (wxImage::FindHandler(handler->GetType()))
                delete handler;
            else
                wxImage::AddHandler(handler);
        }
    }

    // <root>/<relative> as the program names files.
    wxString Root(const std::string& relative) const { return wxString::FromUTF8(root.File(relative)); }
    // The disposition's folder.
    wxString Organ(const std::string& relative) const { return Root("organ/" + relative); }

    // A w x h picture of one colour, in the format of `type`, at `path`.
    static void WritePicture(const wxString& path, int w, int h, const wxColour& colour,
                             wxBitmapType type = wxBITMAP_TYPE_PNG)
    {
        wxFileName::Mkdir(wxFileName(path).GetPath(), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
        if (type == wxBITMAP_TYPE_GIF) {
            WriteGif(path, w, h, colour);
            return;
        }
        wxImage image(w, h);
        image.SetRGB(wxRect(0, 0, w, h), colour.Red(), colour.Green(), colour.Blue());
        image.SaveFile(path, type);
    }

    // The framework's GIF writer corrupts the heap on small pictures (seen
    // under AddressSanitizer in a later test of the same process), so GIFs
    // are written here: a two-colour palette and LZW codes that stay 3 bits
    // wide because a clear code follows every two pixels.
    static void WriteGif(const wxString& path, int w, int h, const wxColour& colour)
    {
        std::string out = "GIF89a";
        auto word = [&out](int v) {
            out += static_cast<char>(v & 0xFF);
            out += static_cast<char>((v >> 8) & 0xFF);
        };
        word(w);
        word(h);
        out += '\x80'; // global palette of 2 entries
        out += '\0';
        out += '\0';
        out += static_cast<char>(colour.Red());
        out += static_cast<char>(colour.Green());
        out += static_cast<char>(colour.Blue());
        out += std::string(3, '\0');
        out += ',';
        word(0);
        word(0);
        word(w);
        word(h);
        out += '\0';
        out += '\2'; // minimum code size: clear 4, end 5
        std::string codes;
        uint32_t bits = 0;
        int count = 0;
        auto put = [&](int code) {
            bits |= static_cast<uint32_t>(code) << count;
            count += 3;
            while (count >= 8) {
                codes += static_cast<char>(bits & 0xFF);
                bits >>= 8;
                count -= 8;
            }
        };
        for (int i = 0; i < w * h; ++i) {
            if (i % 2 == 0)
                put(4);
            put(0);
        }
        put(5);
        if (count > 0)
            codes += static_cast<char>(bits & 0xFF);
        for (size_t at = 0; at < codes.size(); at += 255) {
            const std::string block = codes.substr(at, 255);
            out += static_cast<char>(block.size());
            out += block;
        }
        out += '\0';
        out += ';';
        wxFile file(path, wxFile::write);
        file.Write(out.data(), out.size());
    }

    // An object of `count` pictures whose first is file `name` of w x h in
    // the disposition's folder, written now.
    tExControl ObjectWithPicture(const std::string& name, int w, int h, const wxColour& colour,
                                 int count = 1) const
    {
        WritePicture(Organ(name), w, h, colour);
        tExControl object;
        object.SetCount(count);
        object.fileNames[0] = wxString::FromUTF8(name);
        return object;
    }

    TempDir root;
    console_test::ConsoleOrgan organ;
};

// A w x h bitmap of one colour.
inline wxBitmap Block(int w, int h, const wxColour& colour)
{
    wxImage image(w, h);
    image.SetRGB(wxRect(0, 0, w, h), colour.Red(), colour.Green(), colour.Blue());
    return wxBitmap(image);
}

} // namespace ex_test
