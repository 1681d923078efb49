#pragma once
// The program's own arguments as the bytes it was started with. The toolkit
// converts them through the locale and leaves out one it cannot convert (a
// file name written in another character set, say Latin-1), so the first
// argument it gives may be a later one, or none at all.
#include <wx/string.h>

#include <string>
#include <vector>

// The arguments after the program's name, as the kernel keeps them; empty when
// they cannot be read.
std::vector<std::string> OwnArgumentBytes();

// What the start-up does with its first argument: open `path`, or tell that
// `refused` cannot be opened. Both empty: no argument.
struct FirstArgument {
    wxString path;
    wxString refused; // shown as BytesAsText shows it
};

// `raw` are the arguments as bytes, `toolkitFirst` the first one as the toolkit
// gives it (without its own options and those it could not convert). File
// names are UTF-8 throughout the program: an argument that is not UTF-8 and
// comes before the toolkit's first one is the file asked for, and refused.
FirstArgument ChooseFirstArgument(const std::vector<std::string>& raw,
                                  const wxString& toolkitFirst);

// `bytes` as text: each UTF-8 sequence as its character, any other byte as
// \xNN, so that the user can see which byte is wrong.
wxString BytesAsText(const std::string& bytes);
