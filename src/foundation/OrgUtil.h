#pragma once
// Small text, number and file helpers shared by loading, the engine, the console
// and the dialogs. None keeps state.
#include <wx/string.h>

#include <cstdint>

// True for the ASCII white-space characters (blank, TAB, LF, VT, FF, CR).
bool IsAsciiSpace(wxUniChar c);

// `text` without leading and trailing ASCII white space.
wxString TrimAscii(const wxString& text);

// The value of one hexadecimal digit of either case, or -1.
int HexDigit(wxUniChar c);

// True for names ending in ".pipes", ".disp" or ".organ", letter case ignored.
bool IsOrganFileName(const wxString& name);

// The characters of `text` below 128, in order.
wxString StripNonAscii(const wxString& text);
// Device names that differ only in characters outside ASCII or in letter case
// compare equal.
bool EqualIgnoringNonAscii(const wxString& a, const wxString& b);

// When `source` exists, copy it over `target`, replacing it as every save
// replaces a file (platform/ReplaceFile.h); otherwise nothing. Failures are
// not reported.
void CopyFileIfExists(const wxString& source, const wxString& target);
// When `source` exists, move it to `target` (replacing it); otherwise nothing.
void RenameFileIfExists(const wxString& source, const wxString& target);
// True when `path` names no file or the file was deleted.
bool RemoveFileIfExists(const wxString& path);

// Maps `value` within from..to (either order) onto 0..128; the top of the range
// gives 128, so callers that need 0..127 clamp. The result is 127 - x when
// exactly one of "to < from" and `invert` holds.
int32_t ScaleTo127(int32_t value, int32_t from, int32_t to, bool invert);

// Appends `value` as printf's "%d" would with a minimum `width`: `zeroPad`
// pads with zeros after the sign (else blanks before it), `plusSign` writes
// "+" before values from 0 up. Builds no format text: disposition keys and
// values are written this way by the thousand on every load and save.
void AppendDecimal(wxString& out, int64_t value, int width = 0, bool zeroPad = false,
                   bool plusSign = false);

// Puts a blank before every group of three characters counted from the right:
// "1234567" gives "1 234 567". A leading minus sign stays attached to the digits.
wxString GroupDigits(const wxString& text);
wxString FormatGroupedInt64(int64_t value);
wxString FormatGroupedUInt64(uint64_t value);
wxString FormatGroupedUInt(uint32_t value);
wxString FormatGroupedInt(int32_t value);

// "1023 B", "1.50 KB", ... "1024.00 TB": TB is the largest unit.
wxString FormatByteSize(uint64_t bytes);

// Finds the file (or folder) that a disposition, settings file or skin names.
// "\" is read as a separator; a relative name is taken against `folder` (the
// disposition's folder, never the working directory). When that exact path does
// not exist, each component is matched without regard to letter case, an exact
// match preferred. An absolute name, or one with a ".." component, is taken as
// written. `path` receives the path found, or the name as written (joined to
// `folder`) when nothing matches; the result tells whether it exists.
bool ResolveOrganPath(const wxString& name, const wxString& folder, wxString& path);

// The name under which a disposition stores the file `path`: relative to
// `folder` (the disposition's folder), with ".." for a file outside it and
// "/" between the names, "." and ".." parts of `path` resolved first. A
// relative `path` is taken against `folder`. ResolveOrganPath reads it back.
wxString OrganRelativePath(const wxString& path, const wxString& folder);

// The folder of the user's own files of the program (user settings of the
// organs, the trace): "Pelmora" in $XDG_DATA_HOME, or in ~/.local/share when
// that is unset, empty or not absolute. Nothing is created.
wxString UserDataFolder();
