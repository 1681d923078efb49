#pragma once
// Catches the program's real message boxes while it lives: each one that
// opens is looked at as the user would see it and closed with OK. A box is
// only looked for while something waits in an event loop (its own modal one).
#include <wx/gdicmn.h>
#include <wx/string.h>

#include <memory>
#include <string>
#include <vector>

class wxTimer;

struct ShownBox {
    wxString caption;
    wxString text;                         // its texts, one a line
    wxRect rect;                           // where it lies on the screen
    wxRect screen;                         // the display it lies on
    std::vector<std::string> layoutFaults; // what it cuts off or shows off the screen
    std::vector<wxString> otherWindows;    // titles of the other top-level windows shown then
    std::vector<std::string> otherKinds;   // their classes, as the compiler names them
};

// A box's text as it compares with the text the program gave it: a box
// breaks its lines where a blank or a slash is, so blanks and line breaks
// are dropped.
std::string Squeezed(wxString text);

class ShownBoxes {
public:
    ShownBoxes();
    ~ShownBoxes();
    ShownBoxes(const ShownBoxes&) = delete;
    ShownBoxes& operator=(const ShownBoxes&) = delete;

    const std::vector<ShownBox>& boxes() const { return *boxes_; }
    // Each box's caption and text, for a failure to tell what the user saw.
    std::string Told() const;

private:
    void Poll();

    std::shared_ptr<std::vector<ShownBox>> boxes_;
    std::unique_ptr<wxTimer> poll_;
    std::vector<std::unique_ptr<wxTimer>> ended_;
};
