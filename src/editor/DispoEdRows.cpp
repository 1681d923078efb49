#include "editor/DispoEdRows.h"

#include "console/ExFrameList.h"
#include "combination/OrgPiston.h"
#include "combination/OrgRegSet.h"
#include "editor/DispoEd.h"
#include "editor/DispoEdTables.h"
#include "editor/DispoRowData.h"
#include "files/OrgFile.h"
#include "foundation/MidiFunctionName.h"
#include "foundation/OrgIniVocab.h"
#include "foundation/ShortcutText.h"
#include "model/OrgCoupler.h"
#include "model/OrgCrescInhib.h"
#include "model/OrgEnclosure.h"
#include "model/OrgLabel.h"
#include "model/OrgLocker.h"
#include "model/OrgStop.h"
#include "model/OrgTremulant.h"
#include "model/OrgWindchest.h"
#include "model/SostenutoCpl.h"

#include <wx/intl.h>
#include <wx/listctrl.h>

#include <algorithm>
#include <limits>
#include <type_traits>

// ---- Fields ----

namespace {

template <typename T> std::optional<int64_t> ReadPointer(const T* p)
{
    if (p == nullptr)
        return std::nullopt;
    return static_cast<int64_t>(static_cast<std::remove_cv_t<decltype(+*p)>>(*p));
}

template <typename T> bool WriteClamped(T* p, int64_t value)
{
    if (p == nullptr)
        return false;
    *p = static_cast<T>(
        std::clamp<int64_t>(value, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
    return true;
}

} // namespace

std::optional<int64_t> ReadFieldNumber(const DispoField& field)
{
    return std::visit(
        [](const auto& f) -> std::optional<int64_t> {
            using F = std::decay_t<decltype(f)>;
            if constexpr (std::is_same_v<F, int16_t*> || std::is_same_v<F, int32_t*> ||
                          std::is_same_v<F, uint32_t*> || std::is_same_v<F, bool*>)
                return ReadPointer(f);
            else if constexpr (std::is_same_v<F, OrgRelaxed<int16_t>*>)
                return f != nullptr ? std::optional<int64_t>(static_cast<int16_t>(*f))
                                    : std::nullopt;
            else if constexpr (std::is_same_v<F, OrgRelaxed<int32_t>*>)
                return f != nullptr ? std::optional<int64_t>(static_cast<int32_t>(*f))
                                    : std::nullopt;
            else if constexpr (std::is_same_v<F, DispoScreenSize>)
                return ReadPointer(f.value);
            else if constexpr (std::is_same_v<F, DispoCount>)
                return f ? std::optional<int64_t>(f()) : std::nullopt;
            else
                return std::nullopt;
        },
        field);
}

bool WriteFieldNumber(const DispoField& field, int64_t value)
{
    return std::visit(
        [value](const auto& f) -> bool {
            using F = std::decay_t<decltype(f)>;
            if constexpr (std::is_same_v<F, int16_t*> || std::is_same_v<F, int32_t*> ||
                          std::is_same_v<F, uint32_t*>)
                return WriteClamped(f, value);
            else if constexpr (std::is_same_v<F, bool*>) {
                if (f != nullptr)
                    *f = value != 0;
                return f != nullptr;
            } else if constexpr (std::is_same_v<F, OrgRelaxed<int16_t>*> ||
                                 std::is_same_v<F, OrgRelaxed<int32_t>*>) {
                using T =
                    std::conditional_t<std::is_same_v<F, OrgRelaxed<int16_t>*>, int16_t, int32_t>;
                if (f == nullptr)
                    return false;
                *f = static_cast<T>(std::clamp<int64_t>(value, std::numeric_limits<T>::min(),
                                                        std::numeric_limits<T>::max()));
                return true;
            } else if constexpr (std::is_same_v<F, DispoScreenSize>)
                return WriteClamped(f.value, value);
            else
                return false;
        },
        field);
}

// ---- Formats ----

namespace {

template <typename T> T Get(const DispoField& field)
{
    const T* value = std::get_if<T>(&field);
    return value != nullptr ? *value : T();
}

wxString PlainName(const OrgControl* control)
{
    return control != nullptr ? control->GetPlainName() : wxString();
}

// The organ's manual `t` as "t. name"; empty for a number that names none.
wxString ManualText(int64_t t)
{
    const OrgFile* organ = theOrgan;
    if (organ == nullptr || t < organ->FirstManual || t > organ->LastManual || t < 0 || t > 6)
        return wxString();
    return wxString::Format(_("%d. "), int(t)) + organ->Manuals[t].GetPlainName();
}

wxString MidiAssignment(const OrgControl* object)
{
    const auto* control = dynamic_cast<const OrgDispControl*>(object);
    if (control == nullptr)
        return wxString();
    if (control->midiType == 0)
        return "- - -";
    wxString text = wxString::Format("%04X", control->midiType * 256 + (control->midiKey & 0xFF));
    text[1] = control->midiChannel == 0
                  ? wxUniChar('x')
                  : wxString::Format("%1X", (control->midiChannel - 1) & 0xF)[0];
    return text;
}

} // namespace

std::optional<wxString> FormatRowValue(const DispoRowData& row, const DispoItemData& selected)
{
    const DispoField& field = row.field;
    const std::optional<int64_t> number = ReadFieldNumber(field);
    const int n = number ? static_cast<int>(*number) : 0;
    const OrgFile* organ = theOrgan;
    switch (row.format) {
    case 1:
    case 2:
        return number ? wxString::Format(_("%d"), n) : wxString();
    case 3:
        return number ? wxString::Format(_("%d"), n + 1) : wxString();
    case 4:
    case 6: {
        const wxString* text = Get<wxString*>(field);
        return text != nullptr ? *text : wxString();
    }
    case 5: {
        const wxString* text = Get<wxString*>(field);
        return text == nullptr || text->empty() ? _("(default)") : *text;
    }
    case 7:
        return number ? (n != 0 ? _("Yes") : _("No")) : wxString();
    case 8: {
        if (!number)
            return wxString();
        wxString text = wxString::Format(_("%d. "), n);
        if (n >= 1 && n <= 6)
            text += MidiFunctionName(n + 7);
        return text;
    }
    case 9: {
        const OrgColour* colour = Get<OrgColour*>(field);
        return colour != nullptr ? ColourName(*colour) : wxString();
    }
    case 10:
        return number ? ShortcutText(static_cast<uint8_t>(n & 0xFF)) : wxString();
    case 11: {
        wxString marks;
        const uint32_t mask = static_cast<uint32_t>(number.value_or(0));
        for (int step = 0; step < 32; ++step)
            marks += (mask >> step) & 1 ? "O" : ".";
        return marks;
    }
    case 12: {
        const OrgFont* font = Get<OrgFont*>(field);
        if (font == nullptr)
            return wxString();
        if (font->size > 0)
            return wxGetTranslation(FontSizeName(font->size));
        return wxString::Format(_("(%d;%d) px"), int(font->xSize), -int(font->size));
    }
    case 13: {
        const DispoScreenSize size = Get<DispoScreenSize>(field);
        return size.value != nullptr
                   ? ScreenSizeName(ScreenSizePresetOf(*size.value, size.isHeight))
                   : wxString();
    }
    case 14:
        if (!number || organ == nullptr || n < 0 ||
            static_cast<size_t>(n) >= organ->Windchests.size())
            return wxString();
        return organ->Windchests[static_cast<size_t>(n)]->name;
    case 15:
        return number ? wxString::Format(_("%d%%"), (100 * n + 63) / 127) : wxString();
    case 16: {
        auto* piston = dynamic_cast<OrgPiston*>(selected.object);
        return piston != nullptr ? PlainName(piston->GetTarget()) : wxString();
    }
    case 17: {
        const auto* manual = dynamic_cast<const OrgManual*>(Get<OrgControl*>(field));
        if (manual == nullptr)
            return wxString();
        const auto shown = std::count_if(manual->couplers.begin(), manual->couplers.end(),
                                         [](const auto& c) { return c->number <= 99; });
        return wxString::Format(_("%d"), int(shown));
    }
    case 18:
        return MidiAssignment(selected.object);
    case 19:
        return wxString::Format(_("%d"), organ != nullptr ? PanelWindows(*organ).Count() : 0);
    case 20: {
        OrgControl* const* control = Get<OrgControl**>(field);
        if (control == nullptr)
            return wxString();
        return *control != nullptr ? (*control)->GetPlainName() : _("Select control!");
    }
    case 21:
    case 27: {
        const DispoInt16Pair pair = Get<DispoInt16Pair>(field);
        if (pair.first == nullptr || pair.second == nullptr)
            return wxString();
        return wxString::Format(row.format == 21 ? _("( %d ; %d )") : _("( %+d ; %+d )"),
                                int(*pair.first), int(*pair.second));
    }
    case 22: {
        const std::vector<int16_t>* list = Get<std::vector<int16_t>*>(field);
        return list != nullptr ? wxString::Format(_("%d"), int(list->size())) : wxString();
    }
    case 24:
    case 25:
    case 26: {
        const auto* control = dynamic_cast<const OrgDispControl*>(Get<OrgControl*>(field));
        if (control == nullptr)
            return wxString();
        if (row.format == 24)
            return wxString::Format(_("%d / %d"), int(control->row), int(control->column));
        if (row.format == 25)
            return wxString::Format(_("%d / %d"), int(control->column), int(control->row));
        const auto* label = dynamic_cast<const OrgLabel*>(control);
        return label != nullptr
                   ? wxString::Format(_("%d / %d"), int(label->fixedWidth), int(label->fixedHeight))
                   : wxString();
    }
    case 28:
    case 30: {
        const DispoInt16Quad quad = Get<DispoInt16Quad>(field);
        if (std::any_of(std::begin(quad.v), std::end(quad.v),
                        [](const int16_t* p) { return p == nullptr; }))
            return wxString();
        const int a = *quad.v[0], b = *quad.v[1], c = *quad.v[2], d = *quad.v[3];
        if (row.format == 30)
            return wxString::Format(_("( %d ; %d )-( %d ; %d )"), a, b, a + c, b + d);
        return wxString::Format(wxGetTranslation(wxString::FromUTF8(
                                    "( %0.1f\u00b0 ; %0.1f\u00b0 ; %0.1f\u00b0 ; %d )")),
                                a / 10.0, b / 10.0, c / 10.0, d);
    }
    case 29:
        return number ? ManualText(*number) : wxString();
    case 31:
        return wxString::Format(_("%d"), organ != nullptr ? int(organ->NLay) : 0);
    case 32: {
        const int i = 4 * selected.index + (row.editKind - 77);
        if (organ == nullptr || i < 0 || i >= 60 || organ->DrawstopImageFiles[i].empty())
            return wxString();
        return wxString::Format(_("%+d / %+d"), int(organ->DrawstopImageOffsets[i][0]),
                                int(organ->DrawstopImageOffsets[i][1]));
    }
    default: // 0, 23 and unknown formats leave the column as it is
        return std::nullopt;
    }
}

// ---- Fillers ----

namespace {

using namespace DispoItem;

// Adds rows from row 0 on, each text through the catalog.
class Rows {
public:
    explicit Rows(DispoEd& editor) : ed(editor) {}

    long Add(const char* text, int format, DispoField field, int kind)
    {
        return AddText(wxGetTranslation(text), format, std::move(field), kind);
    }
    long AddText(const wxString& text, int format, DispoField field, int kind)
    {
        ed.SetRow(row, text, format, std::move(field), kind);
        return row++;
    }
    long Count(const char* text, DispoField field) { return Add(text, 2, std::move(field), 0); }

    void Name(OrgControl& control)
    {
        ed.currentObject = &control;
        Add("Name", 6, &control.name, 4);
    }
    void Font(OrgFont& font)
    {
        AddText(wxString(ed.fontRowsExpanded ? "[-] " : "[+] ") + _("Font..."), 0, {}, 11);
        if (!ed.fontRowsExpanded)
            return;
        const wxString indent(' ', 8);
        const long first = row;
        AddText(indent + _("name"), 5, &font.fontName, 8);
        AddText(indent + _("size"), 12, &font, 9);
        AddText(indent + _("Y spacing"), 2, &font.ySpacing, 10);
        AddText(indent + _("bold"), 7, &font.bold, 6);
        AddText(indent + _("italic"), 7, &font.italic, 6);
        AddText(indent + _("underline"), 7, &font.underline, 6);
        AddText(indent + _("graved"), 7, &font.graved, 6);
        AddText(indent + _("color"), 9, &font.textColour, 7);
        for (long i = first; i < row; ++i)
            ed.list->SetItemBackgroundColour(i, wxColour(240, 240, 240));
    }
    void Display(OrgDispControl& control)
    {
        Name(control);
        Add("Displayed?", 7, &control.displayed, 6);
        Font(control);
        Add("Shortcut key", 10, &control.shortcutKey, 5);
    }
    void Drawstop(OrgDrawstop& d)
    {
        Display(d);
        Add("Row/Column", 24, static_cast<OrgControl*>(&d), 33);
        Add("Inverted state?", 7, &d.invertedDisplay, 6);
        Add("Style", 2, &d.buttonStyle, 13);
        Add("Image", 2, &d.imageNum, 30);
        Add("MIDI command", 18, {}, 31);
        Add("Crescendo", 11, &d.crescendoMask, 35);
        Add("Links", 22, &d.links, 68);
    }
    void Pushbutton(OrgPushbutton& b)
    {
        Display(b);
        Add("Row/Column", 24, static_cast<OrgControl*>(&b), 34);
        Add("Image", 2, &b.imageNum, 32);
        Add("Left aligned", 7, &b.labelOnLeft, 6);
        Add("MIDI command", 18, {}, 31);
    }

    DispoEd& ed;
    int row = 0;
};

template <typename T> T* At(std::vector<std::unique_ptr<T>>& list, int index)
{
    return index >= 0 && static_cast<size_t>(index) < list.size()
               ? list[static_cast<size_t>(index)].get()
               : nullptr;
}

OrgManual* ManualAt(OrgFile& organ, int m)
{
    return m >= organ.FirstManual && m <= organ.LastManual && m >= 0 && m < 7 ? &organ.Manuals[m]
                                                                              : nullptr;
}

void FillOrgan(DispoEd& ed, OrgFile& o)
{
    Rows r(ed);
    r.Add("Church name", 4, &o.ChurchName, 1);
    r.Add("Church address", 4, &o.ChurchAddress, 1);
    r.Add("Organ builder", 4, &o.OrganBuilder, 1);
    r.Add("Build date", 4, &o.OrganBuildDate, 1);
    r.Add("Recording details", 4, &o.RecordingDetails, 1);
    r.Add("Comments", 4, &o.OrganComments, 1);
    r.Add("Info file", 4, &o.InfoFilename, 1);
    r.Add("Amplitude level", 2, &o.AmplitudeLevel, 15);
    r.Add("Relative volume", 1, &o.VolumeAdjust, 16);
    r.Add("Screen width", 13, DispoScreenSize{&o.DispScreenSizeHoriz, false}, 14);
    r.Add("Screen height", 13, DispoScreenSize{&o.DispScreenSizeVert, true}, 14);
    r.Add("Drawstop rows", 2, &o.DispDrawstopRows, 17);
    r.Add("Drawstop columns", 2, &o.DispDrawstopCols, 18);
    r.Add("Extra drawstop rows", 2, &o.DispExtraDrawstopRows, 19);
    r.Add("Extra drawstop columns", 2, &o.DispExtraDrawstopCols, 20);
    r.Add("Button columns", 2, &o.DispButtonCols, 21);
    r.Add("Extra button rows", 2, &o.DispExtraButtonRows, 22);
    const std::pair<const char*, bool*> flags[] = {
        {"Drawstop columns offseted?", &o.DispDrawstopColsOffset},
        {"Drawstop outer columns up?", &o.DispDrawstopOuterColOffsetUp},
        {"Drawstop column pairs?", &o.DispPairDrawstopCols},
        {"Extra pedal button row?", &o.DispExtraPedalButtonRow},
        {"    - \" - offseted?", &o.DispExtraPedalButtonRowOffset},
        {"    - \" - offseted right?", &o.DispExtraPedalButtonRowOffsetRight},
        {"Buttons above manuals?", &o.DispButtonsAboveManuals},
        {"Trim above manuals?", &o.DispTrimAboveManuals},
        {"Trim below manuals?", &o.DispTrimBelowManuals},
        {"Trim above extra rows?", &o.DispTrimAboveExtraRows},
        {"Extra drawstops above extra buttons?", &o.DispExtraDrawstopRowsAboveExtraButtonRows},
        {"Manual panel centered vertically?", &o.DispManualsVCentered},
        {"Narrow drawstops?", &o.DrawSmallDS},
        {"Hide center panel?", &o.NoCPanel},
        {"Hide inter-manual buttons?", &o.NoIMB},
        {"Drawstops 32 pixel up?", &o.NoDS32},
        {"Divs store interman. couplers?", &o.DivisionalsStoreIntermanualCouplers},
        {"Divs store intraman. couplers?", &o.DivisionalsStoreIntramanualCouplers},
        {"Divs store tremulants?", &o.DivisionalsStoreTremulants},
        {"Gens store div.couplers?", &o.GeneralsStoreDivisionalCouplers},
        {"Combinations store nondisp?", &o.CombinationsStoreNonDisplayedDrawstops},
    };
    for (const auto& flag : flags)
        r.Add(flag.first, 7, flag.second, 6);
    r.Add("Console background", 2, &o.DispConsoleBackgroundImageNum, 12);
    r.Add("Drawstop background", 2, &o.DispDrawstopBackgroundImageNum, 12);
    r.Add("Key horizontal background", 2, &o.DispKeyHorizBackgroundImageNum, 12);
    r.Add("Key vertical background", 2, &o.DispKeyVertBackgroundImageNum, 12);
    r.Add("Drawstop inset background", 2, &o.DispDrawstopInsetBackgroundImageNum, 12);
    r.Add("Drawstop style", 3, &o.DispButtonStyle, 13);
    r.Add("Control font", 4, &o.DispControlLabelFont, 8);
    // The volume meter keeps this row current.
    ed.volumeRow = 8;
}

void FillManual(DispoEd& ed, OrgManual& m)
{
    Rows r(ed);
    ed.currentObject = &m;
    r.Add("Name", 6, &m.name, 4);
    r.Add("Input number", 8, &m.midiInput, 23);
    r.Add("Volume", 2, &m.volume, 25);
    r.Add("Output port", 1, &m.outPort, 24);
    r.Add("Logical keys", 2, &m.logicalKeyCount, 28);
    r.Add("Accessible keys", 2, &m.accessibleKeyCount, 26);
    r.Add("First logical key", 2, &m.firstAccessibleKey, 29);
    r.Add("First accessible key", 2, &m.firstMidiNote, 27);
    r.Add("Tremulants", 2, &m.tremulantCount, 52);
    r.Add("Displayed?", 7, &m.displayed, 6);
    r.Add("Inverted?", 7, &m.keyColourInverted, 6);
    r.Add("Wooden?", 7, &m.keyColourWooden, 6);
}

void FillStop(DispoEd& ed, OrgStop& s)
{
    Rows r(ed);
    r.Add("Pipes...", 2, &s.NumberOfLogicalPipes, 53);
    r.Add("First manual key", 2, &s.FirstAccessiblePipeLogicalKeyNumber, 39);
    r.Add("First accessible pipe", 2, &s.FirstAccessiblePipeLogicalPipeNumber, 40);
    r.Add("Last accessible pipe", 2, &s.NumberOfAccessiblePipes, 41);
    r.Drawstop(s);
    r.Add("Windchest", 14, &s.WindchestGroup, 38);
    r.Add("Relative volume", 1, &s.StopVolume, 36);
    r.Add("Pitch", 1, &s.StopPitch, 37);
    r.Add("Percussive?", 7, &s.Percussive, 6);
}

void FillCoupler(DispoEd& ed, OrgFile& o, const DispoItemData& data)
{
    OrgCoupler* c = nullptr;
    if (data.index == -1)
        c = o.BassCoupler.get();
    else if (data.index == -2)
        c = o.DiscantCoupler.get();
    else if (OrgManual* m = ManualAt(o, data.parentIndex))
        c = At(m->couplers, data.index);
    // The helpers numbered above 99 are no part of the disposition.
    if (c == nullptr || (data.index < 0 && c->number > 99))
        return;
    Rows r(ed);
    r.Drawstop(*c);
    r.Add("Destination manual", 29, &c->destinationManual, 42);
    r.Add("Key shift", 2, &c->keyShift, 43);
    r.Add("First key", 2, &c->firstKey, 44);
    r.Add("Last key", 2, &c->lastKey, 44);
}

void FillWindchest(DispoEd& ed, OrgFile& o, int index)
{
    // Item j stands for group j + 1; record 0 is the organ's own.
    if (index < 0 || static_cast<size_t>(index) + 1 >= o.Windchests.size())
        return;
    OrgWindchest& w = *o.Windchests[static_cast<size_t>(index) + 1];
    Rows r(ed);
    ed.currentObject = &w;
    r.Add("Name", 6, &w.name, 4);
    r.Add("Panpot", 15, &w.Panpot, 46);
    r.Add("Enclosures", 2, &w.NumberOfEnclosures, 50);
    r.Add("Tremulants", 2, &w.NumberOfTremulants, 49);
}

void FillLabel(DispoEd& ed, OrgLabel& l)
{
    Rows r(ed);
    ed.currentObject = &l;
    r.Add("Title", 6, &l.name, 4);
    r.Add("Displayed?", 7, &l.displayed, 6);
    r.Font(l);
    r.Add("Image", 2, &l.imageNum, 54);
    r.Add("File", 4, &l.imageFile, 72);
    r.Add("Fill background?", 7, &l.fillBackground, 6);
    r.Add("Background color", 9, &l.backgroundColour, 7);
    r.Add("Padding width", 2, &l.padWidth, 56);
    r.Add("Frame width", 2, &l.frameWidth, 55);
    r.Add("Frame color", 9, &l.frameColour, 7);
    r.Add("X/Y pos", 25, static_cast<OrgControl*>(&l), 57);
    r.Add("Fix width/height", 26, static_cast<OrgControl*>(&l), 58);
}

template <typename List> DispoCount SizeOf(List& list)
{
    return [&list] { return static_cast<int32_t>(list.size()); };
}

// A filler that needs the loaded organ.
template <typename Fill> DispoEdTables::RowFiller WithOrgan(Fill fill)
{
    return [fill](DispoEd& ed, const DispoItemData& data) {
        if (OrgFile* organ = theOrgan)
            fill(ed, *organ, data);
    };
}

} // namespace

long AddFontRows(DispoEd& editor, long row, OrgFont& font)
{
    Rows rows(editor);
    rows.row = static_cast<int>(row);
    rows.Font(font);
    return rows.row;
}

void InstallRowFillers(DispoEdTables& t)
{
    using D = const DispoItemData&;
    t.fill[Organ] = WithOrgan([](DispoEd& ed, OrgFile& o, D) { FillOrgan(ed, o); });
    t.fill[Manuals] = WithOrgan([](DispoEd& ed, OrgFile& o, D) {
        Rows r(ed);
        r.Count("First manual", &o.FirstManual);
        r.Count("Last manual", &o.LastManual);
    });
    t.fill[Manual] = WithOrgan([](DispoEd& ed, OrgFile& o, D d) {
        if (OrgManual* m = ManualAt(o, d.index))
            FillManual(ed, *m);
    });
    t.fill[Stops] = WithOrgan([](DispoEd& ed, OrgFile& o, D d) {
        if (OrgManual* m = ManualAt(o, d.parentIndex))
            Rows(ed).Count("Number of stops", SizeOf(m->stops));
    });
    t.fill[Stop] = WithOrgan([](DispoEd& ed, OrgFile& o, D d) {
        if (OrgManual* m = ManualAt(o, d.parentIndex))
            if (OrgStop* s = At(m->stops, d.index))
                FillStop(ed, *s);
    });
    t.fill[Couplers] = WithOrgan([](DispoEd& ed, OrgFile& o, D d) {
        if (OrgManual* m = ManualAt(o, d.parentIndex))
            Rows(ed).Add("Number of couplers", 17, static_cast<OrgControl*>(m), 0);
    });
    t.fill[Coupler] = WithOrgan([](DispoEd& ed, OrgFile& o, D d) { FillCoupler(ed, o, d); });
    t.fill[Divisionals] = WithOrgan([](DispoEd& ed, OrgFile& o, D d) {
        if (OrgManual* m = ManualAt(o, d.parentIndex))
            Rows(ed).Count("Number of divisionals", SizeOf(m->divisionals));
    });
    t.fill[Divisional] = WithOrgan([](DispoEd& ed, OrgFile& o, D d) {
        if (OrgManual* m = ManualAt(o, d.parentIndex))
            if (d.index >= 0 && static_cast<size_t>(d.index) < m->divisionals.size())
                Rows(ed).Pushbutton(*m->divisionals[static_cast<size_t>(d.index)]);
    });
    t.fill[Windchests] = WithOrgan([](DispoEd& ed, OrgFile& o, D) {
        Rows(ed).Count("Number of windchests", &o.NumberOfWindchestGroups);
    });
    t.fill[Windchest] =
        WithOrgan([](DispoEd& ed, OrgFile& o, D d) { FillWindchest(ed, o, d.index); });
    t.fill[Enclosures] = WithOrgan([](DispoEd& ed, OrgFile& o, D) {
        Rows(ed).Count("Number of enclosures", &o.NumberOfEnclosures);
    });
    t.fill[Enclosure] = WithOrgan([](DispoEd& ed, OrgFile& o, D d) {
        if (OrgEnclosure* e = At(o.Enclosures, d.index)) {
            Rows r(ed);
            ed.currentObject = e;
            r.Add("Name", 6, &e->name, 4);
            r.Add("Input number", 8, &e->midiInputNumber, 23);
            r.Add("Closed volume%", 2, &e->minimumLevel, 47);
        }
    });
    t.fill[Tremulants] = WithOrgan([](DispoEd& ed, OrgFile& o, D) {
        Rows(ed).Count("Number of tremulants", &o.NumberOfTremulants);
    });
    t.fill[Tremulant] = WithOrgan([](DispoEd& ed, OrgFile& o, D d) {
        if (OrgTremulant* tr = At(o.Tremulants, d.index)) {
            Rows r(ed);
            r.Drawstop(*tr);
            r.Add("Period", 1, &tr->Period, 48);
            r.Add("Start rate", 2, &tr->StartRate, 48);
            r.Add("Stop rate", 2, &tr->StopRate, 48);
            r.Add("Amplitude modulation", 2, &tr->AmpModDepth, 48);
            r.Add("Pitch modulation", 2, &tr->TuneModDepth, 48);
        }
    });
    t.fill[Generals] = WithOrgan([](DispoEd& ed, OrgFile& o, D) {
        Rows(ed).Count("Number of generals", &o.NumberOfGenerals);
    });
    t.fill[General] = WithOrgan([](DispoEd& ed, OrgFile& o, D d) {
        if (OrgGeneral* g = At(o.Generals, d.index))
            Rows(ed).Pushbutton(*g);
    });
    t.fill[FixGenerals] = WithOrgan([](DispoEd& ed, OrgFile& o, D) {
        Rows(ed).Count("Number of fix generals", &o.NumberOfFixGenerals);
    });
    t.fill[FixGeneral] = WithOrgan([](DispoEd& ed, OrgFile& o, D d) {
        if (OrgGeneral* g = At(o.FixGenerals, d.index))
            Rows(ed).Pushbutton(*g);
    });
    t.fill[Specials] = WithOrgan([](DispoEd& ed, OrgFile& o, D) {
        Rows(ed).Count("Number of invisible generals", &o.SetzerGeneralCount);
    });
    t.fill[SpecialGeneral] = WithOrgan([](DispoEd& ed, OrgFile& o, D d) {
        OrgGeneral* g = d.index == -1   ? o.GeneralClear.get()
                        : d.index == -2 ? o.GeneralMain.get()
                                        : nullptr;
        if (g != nullptr)
            Rows(ed).Pushbutton(*g);
    });
    t.fill[Labels] = WithOrgan([](DispoEd& ed, OrgFile& o, D) {
        Rows r(ed);
        r.Count("Number of labels", &o.NumberOfLabels);
        r.Add("Font", 4, &o.DispGroupLabelFont, 8);
    });
    t.fill[Label] = WithOrgan([](DispoEd& ed, OrgFile& o, D d) {
        if (OrgLabel* l = At(o.Labels, d.index))
            FillLabel(ed, *l);
    });
    t.fill[Pistons] = WithOrgan([](DispoEd& ed, OrgFile& o, D) {
        Rows(ed).Count("Number of pistons", &o.NumberOfReversiblePistons);
    });
    t.fill[Piston] = WithOrgan([](DispoEd& ed, OrgFile& o, D d) {
        if (OrgPiston* p = At(o.Pistons, d.index)) {
            Rows r(ed);
            r.Add("Control", 16, {}, 51);
            r.Pushbutton(*p);
        }
    });
    t.fill[RegLocker] = WithOrgan([](DispoEd& ed, OrgFile& o, D) {
        if (!o.HasLocker || o.Locker == nullptr)
            return;
        Rows r(ed);
        r.Drawstop(*o.Locker);
        r.Add("Unlock MIDI codes", 4, &o.Locker->unlockText, 69);
    });
    t.fill[Sostenuto] = WithOrgan([](DispoEd& ed, OrgFile& o, D) {
        if (o.Sostenuto == nullptr)
            return;
        Rows r(ed);
        r.Drawstop(*o.Sostenuto);
        r.Add("Manual", 29, &o.Sostenuto->manualIndex, 45);
    });
    t.fill[CrescendoInhibitor] = WithOrgan([](DispoEd& ed, OrgFile& o, D) {
        if (o.CrescendoInhibitor != nullptr)
            Rows(ed).Drawstop(*o.CrescendoInhibitor);
    });
    t.fill[Layouts] = [](DispoEd& ed, D) { Rows(ed).Add("Number of layouts", 31, {}, 0); };
    t.fill[ConsoleLayout] = WithOrgan([](DispoEd& ed, OrgFile& o, D d) {
        if (d.index >= 0 && static_cast<size_t>(d.index) < o.LayoutNames.size())
            Rows(ed).Add("Name", 6, &o.LayoutNames[static_cast<size_t>(d.index)], 2);
    });
    t.fill[AddCollectives] = WithOrgan(
        [](DispoEd& ed, OrgFile& o, D) { Rows(ed).Count("Number of collectives", &o.NCollAdd); });
    t.fill[SubCollectives] = WithOrgan(
        [](DispoEd& ed, OrgFile& o, D) { Rows(ed).Count("Number of collectives", &o.NCollSub); });
    t.fill[AddCollective] = WithOrgan([](DispoEd& ed, OrgFile& o, D d) {
        if (OrgCollective* c = At(o.CollAdd, d.index))
            Rows(ed).Drawstop(*c);
    });
    t.fill[SubCollective] = WithOrgan([](DispoEd& ed, OrgFile& o, D d) {
        if (OrgCollective* c = At(o.CollSub, d.index))
            Rows(ed).Drawstop(*c);
    });
}
