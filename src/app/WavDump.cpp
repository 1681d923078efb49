/*
 * Reads a chosen WAV file whole into memory, has WavReader parse it, and lists its format,
 * sampler, loop and cue fields in a new window. ShowWaveDump checks the file step by step and
 * stops at the first problem with a single message box. WaveDumpLines turns the parsed chunks into
 * text lines, reading each little-endian field at a fixed byte offset from the chunk pointers the
 * reader exposes.
 */
#include "app/WavDump.h"

#include "foundation/OrgPrompt.h"
#include "sound/WavReader.h"

#include <wx/file.h>
#include <wx/frame.h>
#include <wx/intl.h>
#include <wx/listbox.h>
#include <wx/sizer.h>

#include <limits>
#include <new>
#include <vector>

namespace {

// Little-endian 32-bit field at `offset` bytes into `chunk`: the bytes 01 02 00 00 give 513.
uint32_t Field32(const uint8_t* chunk, size_t offset)
{
    const uint8_t* p = chunk + offset;
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

unsigned Field16(const uint8_t* chunk, size_t offset)
{
    // Little-endian 16-bit field; the bytes are promoted to int before the shift, so the high byte
    // is kept.
    return chunk[offset] | (chunk[offset + 1] << 8);
}

void Tell(const wxString& text)
{
    // Every failure in ShowWaveDump ends here, in one box with only an OK button.
    GetPrompt().ShowMessage(text, "Message", wxOK | wxCENTRE);
}

} // namespace

wxArrayString WaveDumpLines(const wxString& path, uint32_t length, const WavReader& reader)
{
    wxArrayString lines;
    auto add = [&lines](const char* format, unsigned value) {
        lines.Add(wxString::Format(wxGetTranslation(format), value));
    };
    // Header lines: the path, the file's byte count, then a blank line; a blank line also closes
    // each group below.
    lines.Add(path);
    add("len = %u", length);
    lines.Add(wxString());

    // Offsets count from the chunk's start, past its 4-byte id and 4-byte size, so the first field
    // sits at 8.
    const uint8_t* fmt = reader.fmt;
    add("AudioFormat: %u", Field16(fmt, 8));
    add("NumChannels: %u", Field16(fmt, 10));
    add("SampleRate:  %u", Field32(fmt, 12));
    add("BytesPerSec: %u", Field32(fmt, 16));
    add("BlockAlign:  %u", Field16(fmt, 20));
    add("BitsPerSmpl: %u", Field16(fmt, 22));
    add("DataCount:   %u", reader.GetCount());
    lines.Add(wxString());

    const uint8_t* smpl = reader.smpl;
    static const char* const samplerLabels[] = {
        "Manufacturer: %u", "Product:      %u", "SamplePeriod: %u",
        "MIDIUnityCode:%u", "MIDIPitchFra: %u", "SMPTE format: %u",
        "SMPTR offset: %u", "NSampleLoops: %u", "SamplerData:  %u"};
    // Nine 4-byte sampler fields follow the 8-byte chunk header, at 8, 12, and so on up to 40.
    for (size_t i = 0; i < 9; ++i)
        add(samplerLabels[i], Field32(smpl, 8 + 4 * i));
    lines.Add(wxString());

    static const char* const loopLabels[] = {
        "    CueID:     %u", "    Type:      %u", "    Start:     %u",
        "    End:       %u", "    Fraction:  %u", "    PlayCount: %u"};
    const uint32_t loops = reader.LoopCount();
    for (uint32_t k = 0; k < loops; ++k) {
        // Each loop record is 24 bytes of six 4-byte fields; record k starts 24 * k bytes in, with
        // the product taken in size_t.
        const uint8_t* record = reader.loops + 24 * static_cast<size_t>(k);
        add("Sample loop #%d", k);
        for (size_t i = 0; i < 6; ++i)
            add(loopLabels[i], Field32(record, 4 * i));
        lines.Add(wxString());
    }

    const uint32_t cues = reader.CuePointCount();
    add("NCuePoints: %u", cues);
    lines.Add(wxString());
    for (uint32_t k = 0; k < cues; ++k) {
        // Cue points are 24-byte records too; bytes 8 to 11 hold the four-character identifier
        // printed below.
        const uint8_t* point = reader.cuePoints + 24 * static_cast<size_t>(k);
        add("Cue Point #%d", k);
        add("    ID:         %u", Field32(point, 0));
        add("    Position:   %u", Field32(point, 4));
        // The identifier's bytes as Latin-1 characters, so that any byte shows.
        lines.Add(wxString::Format(wxGetTranslation("    DataID:     %c%c%c%c"),
                                   static_cast<wchar_t>(point[8]), static_cast<wchar_t>(point[9]),
                                   static_cast<wchar_t>(point[10]),
                                   static_cast<wchar_t>(point[11])));
        add("    ChunkStart: %u", Field32(point, 12));
        add("    BlockStart: %u", Field32(point, 16));
        add("    SampleOfs:  %u", Field32(point, 20));
        lines.Add(wxString());
    }
    return lines;
}

void ShowWaveDump()
{
    const wxString path = GetPrompt().ChooseOpenFile("Wav file", "Wave files|*.wav", wxString());
    if (path.empty())
        return;
    wxFile in;
    // A missing file and a failed open both end in the same single "Open error" box.
    if (!wxFile::Exists(path) || !in.Open(path, wxFile::read)) {
        Tell("Open error");
        return;
    }
    const wxFileOffset length = in.Length();
    // An empty file is reported on its own, before any buffer is made.
    if (length == 0) {
        Tell("Zero length");
        return;
    }
    // The reader's fields count bytes in 32 bits.
    if (length < 0 || static_cast<uint64_t>(length) > std::numeric_limits<uint32_t>::max()) {
        Tell("Out of memory");
        return;
    }
    std::vector<uint8_t> buffer;
    try {
        // A failed allocation gets the same message as a file too long for 32 bits.
        buffer.resize(static_cast<size_t>(length));
    } catch (const std::bad_alloc&) {
        Tell("Out of memory");
        return;
    }
    // A short read counts as a failure, since the reader is given the whole buffer.
    if (in.Read(buffer.data(), buffer.size()) != static_cast<ssize_t>(buffer.size())) {
        Tell("Read error");
        return;
    }
    in.Close();

    WavReader reader;
    // Set before Load; when Load fails, the reader's own error text is what the user sees.
    reader.keepStereo = true;
    if (!reader.Load(buffer.data(), buffer.size())) {
        Tell(reader.error);
        return;
    }

    // The main frame is the natural parent; until there is one the window
    // stands on its own.
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Wave dump", wxDefaultPosition, wxDefaultSize,
                              wxCAPTION | wxCLOSE_BOX | wxSYSTEM_MENU, "frame");
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* list = new wxListBox(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, nullptr, 0,
                               wxDefaultValidator, "listBox");
    sizer->Add(list, 1, wxEXPAND | wxALL, 2);
    frame->SetSizer(sizer);
    // The cast keeps the value, because the length was checked against the 32-bit maximum above.
    list->Append(WaveDumpLines(path, static_cast<uint32_t>(length), reader));
    frame->Show();
}
