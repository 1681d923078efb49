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
#include <wx/quantize.h>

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
        wxImage image(w, h);
        image.SetRGB(wxRect(0, 0, w, h), colour.Red(), colour.Green(), colour.Blue());
        // GIF keeps a palette.
        if (type == wxBITMAP_TYPE_GIF)
            wxQuantize::Quantize(image, image, 256);
        image.SaveFile(path, type);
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
