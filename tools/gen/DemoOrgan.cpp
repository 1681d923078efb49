#include "DemoOrgan.h"

#include "PipeTone.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace testdata {

namespace {

namespace fs = std::filesystem;

// A disposition is written as the program's own INI writer writes it: sections
// and keys in the order set, "key=value" lines, a blank line after each section,
// CR LF line ends, UTF-8 without a byte-order mark.
class IniText {
public:
    void Section(const std::string& name) { sections.push_back({name, {}}); }
    void Set(const std::string& key, const std::string& value)
    {
        sections.back().second.emplace_back(key, value);
    }
    void Set(const std::string& key, int value) { Set(key, std::to_string(value)); }

    std::string Text() const
    {
        std::string out;
        for (const auto& section : sections) {
            out += "[" + section.first + "]\r\n";
            for (const auto& kv : section.second)
                out += kv.first + "=" + kv.second + "\r\n";
            out += "\r\n";
        }
        return out;
    }

private:
    std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>> sections;
};

std::string Numbered(const char* prefix, int n)
{
    return prefix + std::to_string(n);
}

struct StopDef {
    int section;       // number of the stop's section, organ-wide
    const char* name;
    const char* folder; // below the division's folder
    PipeCharacter character;
    double footFactor; // frequency of harmonic 1 relative to the key's 8' pitch
    double level;
    int row;
    int column;
    // Variations, so that the demo exercises the sample loader's formats.
    int channels = 1;
    uint32_t rate = 44100;
    int loops = 1;              // 2: a second loop one period shorter
    bool releaseFolder = false; // long releases as separate files in "rel"
    bool oddPipeTexts = false;  // pipe texts with "\" and in lower case
    const char* borrows = nullptr; // "REF:" texts naming this manual:stop instead of files
    int borrowOffset = 0;          // pipe number of key 1 in the borrowed stop, minus 1
};

struct CouplerDef {
    int section;
    const char* name;
    int destination;
    int row;
    int column;
};

struct ManualDef {
    int index; // 0 = pedal
    const char* name;
    const char* folder;
    int keys;
    int midiInput;
    int windchest;
    std::vector<StopDef> stops;
    std::vector<CouplerDef> couplers;
    bool hasTremulant;
};

constexpr int FirstNote = 36; // C of every keyboard

// Drawstop grid: six columns, the left three form the left jamb (Great above,
// Pedal below), the right three the right jamb (Swell above, tremulant and the
// Swell's couplers below).
const std::vector<ManualDef>& Manuals()
{
    static const std::vector<ManualDef> manuals = {
        {0, "Pedal", "Pedal", 30, 1, 1,
         {{1, "Subbass 16'", "Subbass16", PipeCharacter::Subbass, 0.5, 0.6, 2, 1},
          {2, "Octave 8'", "Octave8", PipeCharacter::Principal, 1.0, 0.45, 2, 2, 1, 44100, 2},
          {9, "Gedackt 8'", "", PipeCharacter::Gedackt, 1.0, 0.5, 3, 1, 1, 44100, 1, false, false,
           "REF:002:001", 0}},
         // A coupler sits in the manual whose keys are played and presses the
         // keys of its destination: I+P lets the pedal play the Great.
         {{1, "I+P", 1, 2, 3}, {2, "II+P", 2, 2, 6}},
         false},
        {1, "Great", "Great", 56, 2, 2,
         {{3, "Principal 8'", "Principal8", PipeCharacter::Principal, 1.0, 0.5, 1, 1},
          {4, "Octave 4'", "Octave4", PipeCharacter::Principal, 2.0, 0.42, 1, 2, 2},
          {5, "Mixture III", "Mixture", PipeCharacter::Mixture, 2.0, 0.35, 1, 3, 1, 44100, 1,
           true}},
         {{3, "II+I", 2, 2, 5}},
         false},
        {2, "Swell", "Swell", 56, 3, 3,
         {{6, "Gedackt 8'", "Gedackt8", PipeCharacter::Gedackt, 1.0, 0.5, 1, 4},
          {7, "Flute 4'", "Flute4", PipeCharacter::Flute, 2.0, 0.42, 1, 5, 1, 48000},
          {8, "Oboe 8'", "Oboe8", PipeCharacter::Reed, 1.0, 0.45, 1, 6, 1, 44100, 1, false,
           true}},
         {},
         true},
    };
    return manuals;
}

const char* const NoteNames[12] = {"C", "Cs", "D", "Ds", "E", "F", "Fs", "G", "Gs", "A", "As", "B"};

std::string PipeFileName(int midiNote)
{
    char name[32];
    std::snprintf(name, sizeof name, "%03d-%s.wav", midiNote, NoteNames[midiNote % 12]);
    return name;
}

// The pipe text of key k (from 0): the file below the organ's folder, a
// reference, or the file written the way a Windows sample set may write it.
std::string PipeText(const ManualDef& manual, const StopDef& stop, int k)
{
    if (stop.borrows) {
        char ref[32];
        std::snprintf(ref, sizeof ref, "%s:%03d", stop.borrows, k + 1 + stop.borrowOffset);
        return ref;
    }
    std::string text =
        std::string(manual.folder) + "/" + stop.folder + "/" + PipeFileName(FirstNote + k);
    if (stop.oddPipeTexts)
        for (char& c : text) {
            if (c == '/')
                c = '\\';
            else
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
    return text;
}

// The load set "Small": the first stop of each division.
void WriteLoadSets(IniText& ini)
{
    // 112 hexadecimal digits, bit division x 64 + stop, bit 0 in the last.
    std::string data(112, '0');
    for (int division = 0; division < 3; ++division) {
        const int bit = division * 64;
        char& digit = data[static_cast<size_t>(111 - bit / 4)];
        digit = "0123456789ABCDEF"[(1 << (bit % 4))];
    }
    ini.Section("LoadSets");
    ini.Set("NSets", 1);
    ini.Set("Name1", "Small");
    ini.Set("Data1", data);
}

// A stop or coupler mask as the registration texts store it: 16 hexadecimal
// digits for the 64 stop bits, 10 for the 37 coupler bits, 3 for the 10
// tremulant bits.
std::string MaskText(uint64_t mask, int digits)
{
    std::string out(static_cast<size_t>(digits), '0');
    for (int i = digits - 1; i >= 0 && mask != 0; --i, mask >>= 4)
        out[static_cast<size_t>(i)] = "0123456789ABCDEF"[mask & 0xF];
    return out;
}

struct GeneralDef {
    const char* name;
    uint64_t stops[3];    // per division (pedal, great, swell): bit i = stop i
    uint64_t couplers[3]; // bit p = the division's coupler p
    uint32_t tremulants;
};

// The first general stands for the main registration, which the program
// recalls after every load and never writes into the user settings: what it
// draws must be in the disposition itself. Subbass 16', Principal 8' and
// Flute 4', no coupler, so that the first key pressed on any keyboard sounds.
const GeneralDef Generals[] = {
    {"p", {0x1, 0x1, 0x2}, {0x0, 0x0, 0x0}, 0x0},
    {"mf", {0x3, 0x3, 0x3}, {0x1, 0x1, 0x0}, 0x0},
    {"f", {0x3, 0x7, 0x7}, {0x3, 0x1, 0x0}, 0x0},
    {"Solo", {0x1, 0x1, 0x4}, {0x0, 0x0, 0x0}, 0x1},
};

void WriteMain(IniText& ini)
{
    ini.Section("Main");
    ini.Set("ChurchName", "Pelmora Demo Organ");
    ini.Set("ChurchAdr", "Synthesised sample set");
    ini.Set("OrgBld", "pelmora_make_demo");
    ini.Set("Comments", "A small organ with synthesised pipes for trying the program out.");
    ini.Set("W", "MEDIUM");
    ini.Set("H", "MEDIUM");
    ini.Set("NMan", 2);
    ini.Set("Ped", "Y");
    ini.Set("NEnc", 1);
    ini.Set("NTrm", 1);
    ini.Set("NWnd", 3);
    ini.Set("NLbl", 3);
    ini.Set("NGen", static_cast<int>(sizeof Generals / sizeof Generals[0]));
    ini.Set("Amp", 100);
    ini.Set("CtrlFont", "DejaVu Sans");
    ini.Set("KbdFont", "DejaVu Sans");
    ini.Set("LblFont", "DejaVu Serif");
    ini.Set("DSCols", 6);
    ini.Set("DSRows", 3);
    ini.Set("BtnCols", 4);
    ini.Set("NCollAdd", 0);
    ini.Set("NCollSub", 0);
    ini.Set("NLay", 1);
    ini.Set("CurrLay", 0);
    ini.Set("Lay1", "Standard");
}

void WriteDrawstopKeys(IniText& ini, int row, int column, const char* name)
{
    ini.Set("DSRow", row);
    ini.Set("DSCol", column);
    ini.Set("Name", name);
    ini.Set("Show", "Y");
}

void WriteManual(IniText& ini, const ManualDef& manual)
{
    ini.Section(Numbered("Man", manual.index));
    ini.Set("LogKey", manual.keys);
    ini.Set("Key0", 1);
    ini.Set("Note0", FirstNote);
    ini.Set("AccKey", manual.keys);
    ini.Set("MidiIn", manual.midiInput);
    ini.Set("NStp", static_cast<int>(manual.stops.size()));
    if (!manual.couplers.empty())
        ini.Set("NCpl", static_cast<int>(manual.couplers.size()));
    if (manual.hasTremulant)
        ini.Set("NTrm", 1);
    ini.Set("Name", manual.name);
    ini.Set("Show", "Y");
    for (size_t i = 0; i < manual.stops.size(); ++i)
        ini.Set(Numbered("Stp", static_cast<int>(i + 1)), manual.stops[i].section);
    for (size_t i = 0; i < manual.couplers.size(); ++i)
        ini.Set(Numbered("Cpl", static_cast<int>(i + 1)), manual.couplers[i].section);
    if (manual.hasTremulant)
        ini.Set("Trm1", 1);

    for (const StopDef& stop : manual.stops) {
        ini.Section(Numbered("Stp", stop.section));
        WriteDrawstopKeys(ini, stop.row, stop.column, stop.name);
        // The stops' level leaves headroom for the full organ: every stop and
        // coupler drawn, ten keys on the Great and two in the pedal peak at
        // about three quarters of full scale at the program's default volume.
        ini.Set("Amp", 14);
        ini.Set("NLogPipe", manual.keys);
        ini.Set("NAccPipe", manual.keys);
        ini.Set("APipe0", 1);
        ini.Set("AKey0", 1);
        ini.Set("Wnd", manual.windchest);
        if (stop.releaseFolder)
            ini.Set("LRelDir", "rel");
        for (int k = 0; k < manual.keys; ++k)
            ini.Set(Numbered("Pipe", k + 1), PipeText(manual, stop, k));
    }
    for (const CouplerDef& coupler : manual.couplers) {
        ini.Section(Numbered("Cpl", coupler.section));
        ini.Set("DMan", coupler.destination);
        ini.Set("Shift", 0);
        WriteDrawstopKeys(ini, coupler.row, coupler.column, coupler.name);
    }
}

void WriteDisposition(IniText& ini)
{
    WriteMain(ini);
    for (const ManualDef& manual : Manuals())
        WriteManual(ini, manual);

    ini.Section("Enc1");
    ini.Set("AmpMin", 25);
    ini.Set("MidiIn", 1);
    ini.Set("Name", "Swell");
    ini.Set("Show", "Y");

    for (const ManualDef& manual : Manuals()) {
        ini.Section(Numbered("Wnd", manual.windchest));
        ini.Set("Name", manual.name);
        if (manual.hasTremulant) {
            ini.Set("NEnc", 1);
            ini.Set("NTrm", 1);
            ini.Set("Enc1", 1);
            ini.Set("Trm1", 1);
        }
    }

    ini.Section("Trm1");
    ini.Set("Period", 200);
    ini.Set("Start", 3);
    ini.Set("Stop", 3);
    ini.Set("Amp", 12);
    ini.Set("Tune", 20);
    WriteDrawstopKeys(ini, 2, 4, "Tremulant");

    // Labels: the name over the centre, a division name over each jamb. The
    // jambs' places follow from the console geometry of this layout (MEDIUM
    // screen, six drawstop columns): the left one begins at x 21, the right one
    // at x 752, both 234 pixels wide, with the cells of their first row from
    // y 246; a jamb's label stands in the room above that row.
    struct LabelDef {
        const char* name;
        int x, y, width;
    };
    const LabelDef labels[] = {
        {"Pelmora Demo Organ", 413, 12, 180},
        {"Great  -  Pedal", 60, 218, 156},
        {"Swell", 830, 218, 0},
    };
    for (size_t i = 0; i < sizeof labels / sizeof labels[0]; ++i) {
        ini.Section(Numbered("Lbl", static_cast<int>(i + 1)));
        ini.Set("X", labels[i].x);
        ini.Set("Y", labels[i].y);
        if (labels[i].width > 0)
            ini.Set("W", labels[i].width);
        ini.Set("Name", labels[i].name);
        ini.Set("Show", "Y");
    }

    int column = 1;
    int number = 1;
    for (const GeneralDef& general : Generals) {
        ini.Section(Numbered("Gen", number++));
        for (int d = 0; d < 3; ++d) {
            if (general.stops[d])
                ini.Set(Numbered("Stp", d), MaskText(general.stops[d], 16));
            if (general.couplers[d])
                ini.Set(Numbered("Cpl", d), MaskText(general.couplers[d], 10));
        }
        if (general.tremulants)
            ini.Set("Trm", MaskText(general.tremulants, 3));
        ini.Set("BRow", 1);
        ini.Set("BCol", column++);
        ini.Set("Name", general.name);
        ini.Set("Show", "Y");
    }
    WriteLoadSets(ini);
}

bool WriteTextFile(const fs::path& path, const std::string& text, std::string& error)
{
    std::FILE* file = std::fopen(path.string().c_str(), "wb");
    bool ok = file != nullptr;
    if (ok)
        ok = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    if (file && std::fclose(file) != 0)
        ok = false;
    if (!ok)
        error = "Cannot write " + path.string();
    return ok;
}

bool SaveCounted(const fs::path& file, const Bytes& bytes, DemoOrganResult& result)
{
    if (!SaveBytes(file.string(), bytes)) {
        result.error = "Cannot write " + file.string();
        return false;
    }
    result.bytes += bytes.size();
    ++result.sampleFiles;
    return true;
}

// The WAV of key k of a stop in `dir`, with the stop's variations.
bool WritePipe(const fs::path& dir, const ManualDef& manual, const StopDef& stop, int k,
               DemoOrganResult& result)
{
    (void)manual;
    const int note = FirstNote + k;
    ToneSpec spec;
    spec.frequency = NoteFrequency(note) * stop.footFactor;
    spec.partials = PartialsFor(stop.character);
    spec.level = stop.level;
    spec.sampleRate = stop.rate;
    WavFormat format;
    format.channels = static_cast<uint16_t>(stop.channels);
    format.sampleRate = stop.rate;
    const PipeTone tone = MakePipeTone(spec);
    WavWriter wav = PipeToneToWav(tone, format, static_cast<uint32_t>(note));
    if (stop.loops == 2 && tone.periods > 1) {
        // One period fewer, ending where the first loop ends.
        const double period =
            static_cast<double>(tone.loopEnd + 1 - tone.loopStart) / tone.periods;
        WavLoop second = wav.loops.front();
        second.start = tone.loopStart + static_cast<uint32_t>(period + 0.5);
        wav.loops.push_back(second);
    }
    if (!SaveCounted(dir / PipeFileName(note), wav.Encode(), result))
        return false;
    if (!stop.releaseFolder)
        return true;
    // The release on its own: the tail of the tone from its release start.
    WavWriter release;
    release.format = format;
    release.unityNote = static_cast<uint32_t>(note);
    release.writeSampler = true;
    for (size_t i = tone.releaseStart; i < tone.samples.size(); ++i)
        for (int c = 0; c < stop.channels; ++c)
            release.normalized.push_back(tone.samples[i]);
    std::error_code ec;
    fs::create_directories(dir / "rel", ec);
    return SaveCounted(dir / "rel" / PipeFileName(note), release.Encode(), result);
}

} // namespace

DemoOrganResult WriteDemoOrgan(const std::string& folder)
{
    DemoOrganResult result;
    const fs::path root(folder);
    std::error_code ec;
    fs::create_directories(root, ec);
    if (ec) {
        result.error = "Cannot create " + root.string() + ": " + ec.message();
        return result;
    }

    for (const ManualDef& manual : Manuals()) {
        for (const StopDef& stop : manual.stops) {
            if (stop.borrows)
                continue;
            const fs::path dir = root / manual.folder / stop.folder;
            fs::create_directories(dir, ec);
            if (ec) {
                result.error = "Cannot create " + dir.string() + ": " + ec.message();
                return result;
            }
            for (int k = 0; k < manual.keys; ++k) {
                if (!WritePipe(dir, manual, stop, k, result))
                    return result;
            }
        }
    }

    IniText ini;
    WriteDisposition(ini);
    const std::string text = ini.Text();
    const fs::path disp = root / DemoDispName;
    if (!WriteTextFile(disp, text, result.error))
        return result;
    result.bytes += text.size();
    result.dispPath = disp.string();
    result.ok = true;
    return result;
}

bool WriteDemoUserSettings(const std::string& userFolder, bool& written, std::string& error)
{
    written = false;
    const fs::path root(userFolder);
    std::error_code ec;
    fs::create_directories(root, ec);
    if (ec) {
        error = "Cannot create " + root.string() + ": " + ec.message();
        return false;
    }
    const fs::path path = root / DemoUserName;
    if (fs::exists(path, ec))
        return true;
    // The registration drawn at load is the disposition's own (its first
    // general): a registration kept here for that general would be read once
    // and left out at the program's next save.
    IniText ini;
    ini.Section("_Main");
    ini.Set("ChurchName", "Pelmora Demo Organ");
    written = WriteTextFile(path, ini.Text(), error);
    return written;
}

} // namespace testdata
