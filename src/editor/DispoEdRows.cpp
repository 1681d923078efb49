/*
 * Reads and writes the numbers behind the disposition editor's rows, turns each row's value into
 * the text of its value column, and fills the editor's list with the rows of each kind of
 * disposition item. `ReadFieldNumber` and `WriteFieldNumber` handle the numeric alternatives of a
 * `DispoField`. `FormatRowValue` picks the text by the row's `RowFormat`, reading through the same
 * field. Each filler that `InstallRowFillers` puts into the tables adds rows from row 0 through
 * the `Rows` helper. That helper also sets `currentObject` on the editor, which the editor's
 * previews read later. Most fillers run only while an organ is loaded.
 */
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

// The unary plus promotes the value before the cast, so a `bool` reads as 0 or 1 and a `uint32_t`
// stays unsigned. For example 0xFFFFFFFF reads as 4294967295, not -1. A null pointer reads as no
// value.
template <typename T> std::optional<int64_t> ReadPointer(const T* p)
{
    if (p == nullptr)
        return std::nullopt;
    return static_cast<int64_t>(static_cast<std::remove_cv_t<decltype(+*p)>>(*p));
}

// The value is first clamped to `T`'s own range, so an out-of-range number is stored at the
// nearest limit and never wraps. For example 40000 into an `int16_t` stores 32767, and -5 into a
// `uint32_t` stores 0. A null pointer writes nothing and returns false.
template <typename T> bool WriteClamped(T* p, int64_t value)
{
    if (p == nullptr)
        return false;
    *p = static_cast<T>(
        std::clamp<int64_t>(value, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
    return true;
}

} // namespace

// Only number-like alternatives give a value: plain pointers, the relaxed atomics (read through
// their underlying type), a screen size's member, and a live count. A count that holds no function
// gives none. Text, colour, font, pair and quad fields always give none, so callers can tell "no
// number" from 0.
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

// Each numeric pointer gets the clamped value; a `bool` takes any nonzero number as true. Live
// counts and every other alternative are not writable and return false. Callers such as the toggle
// and the previews therefore change nothing for those rows.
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

// A field holding another alternative yields a value-initialised `T`. That is a null pointer, or a
// pair or quad of null pointers, which each format below treats as "show nothing".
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
    // The organ's own first..last range and the 0..6 bound are both checked. A number outside
    // either, including a negative one, can never index `Manuals`.
    if (organ == nullptr || t < organ->FirstManual || t > organ->LastManual || t < 0 || t > 6)
        return wxString();
    return wxString::Format(_("%d. "), int(t)) + organ->Manuals[t].GetPlainName();
}

// Shows the control's MIDI assignment as four hex digits, with the second digit overwritten by the
// channel. For example, `midiType` 0x90 with key 0x3C formats as "903C". Channel 3 then puts '2'
// at position 1, giving "923C", and channel 0 gives "9x3C". Objects that are not displayed
// controls show nothing, and a type of 0 shows dashes.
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

// Returns an empty string when the row's field is missing or null, so the column is blanked. It
// returns no value for formats it does not handle, so the caller leaves the column untouched.
// Numbers are narrowed to `int` for display.
std::optional<wxString> FormatRowValue(const DispoRowData& row, const DispoItemData& selected)
{
    const DispoField& field = row.field;
    const std::optional<int64_t> number = ReadFieldNumber(field);
    const int n = number ? static_cast<int>(*number) : 0;
    const OrgFile* organ = theOrgan;
    switch (row.format) {
    case RowFormat::Setting:
    case RowFormat::Number:
        return number ? wxString::Format(_("%d"), n) : wxString();
    case RowFormat::OneBased:
        // The stored number is zero-based; for example a stored 0 is shown as "1".
        return number ? wxString::Format(_("%d"), n + 1) : wxString();
    case RowFormat::Text:
    case RowFormat::Name: {
        const wxString* text = Get<wxString*>(field);
        return text != nullptr ? *text : wxString();
    }
    case RowFormat::TextOrDefault: {
        const wxString* text = Get<wxString*>(field);
        return text == nullptr || text->empty() ? _("(default)") : *text;
    }
    case RowFormat::YesNo:
        return number ? (n != 0 ? _("Yes") : _("No")) : wxString();
    case RowFormat::MidiInput: {
        if (!number)
            return wxString();
        wxString text = wxString::Format(_("%d. "), n);
        // Only inputs 1 to 6 get a function name, looked up at `n + 7`. For example 2 shows "2. "
        // followed by the name for 9, and 0 or 7 show the bare number.
        if (n >= 1 && n <= 6)
            text += MidiFunctionName(n + 7);
        return text;
    }
    case RowFormat::Colour: {
        const OrgColour* colour = Get<OrgColour*>(field);
        return colour != nullptr ? ColourName(*colour) : wxString();
    }
    case RowFormat::Shortcut:
        return number ? ShortcutText(static_cast<uint8_t>(n & 0xFF)) : wxString();
    case RowFormat::CrescendoMarks: {
        wxString marks;
        // One character per step from step 0 to step 31, with 'O' for a set bit. For example a
        // mask of 5 gives "O.O" followed by 29 dots. A missing field shows all dots.
        const uint32_t mask = static_cast<uint32_t>(number.value_or(0));
        for (int step = 0; step < 32; ++step)
            marks += (mask >> step) & 1 ? "O" : ".";
        return marks;
    }
    case RowFormat::FontSize: {
        const OrgFont* font = Get<OrgFont*>(field);
        if (font == nullptr)
            return wxString();
        // A positive size is one of the named sizes. A zero or negative size is shown as a pixel
        // pair with the sign of the height flipped. For example `xSize` 7 with `size` -14 shows
        // "(7;14) px".
        if (font->size > 0)
            return wxGetTranslation(FontSizeName(font->size));
        return wxString::Format(_("(%d;%d) px"), int(font->xSize), -int(font->size));
    }
    case RowFormat::ScreenSize: {
        const DispoScreenSize size = Get<DispoScreenSize>(field);
        return size.value != nullptr
                   ? ScreenSizeName(ScreenSizePresetOf(*size.value, size.isHeight))
                   : wxString();
    }
    case RowFormat::WindchestName:
        if (!number || organ == nullptr || n < 0 ||
            static_cast<size_t>(n) >= organ->Windchests.size())
            return wxString();
        return organ->Windchests[static_cast<size_t>(n)]->name;
    case RowFormat::Percent:
        // Maps 0..127 to 0..100 %, with 127 showing 100 %. This rounds back the `Panpot` preview's
        // (p*127+50)/100. For example 50 % is stored as 64, and (6400+63)/127 shows 50 % again.
        return number ? wxString::Format(_("%d%%"), (100 * n + 63) / 127) : wxString();
    case RowFormat::PistonTarget: {
        // The text comes from the selected item's object, not from the row's field, which is empty
        // for this row.
        auto* piston = dynamic_cast<OrgPiston*>(selected.object);
        return piston != nullptr ? PlainName(piston->GetTarget()) : wxString();
    }
    case RowFormat::CouplerCount: {
        const auto* manual = dynamic_cast<const OrgManual*>(Get<OrgControl*>(field));
        if (manual == nullptr)
            return wxString();
        // Only couplers numbered 99 or below are counted. These are the ones the coupler filler
        // treats as part of the disposition.
        const auto shown = std::count_if(manual->couplers.begin(), manual->couplers.end(),
                                         [](const auto& c) { return c->number <= 99; });
        return wxString::Format(_("%d"), int(shown));
    }
    case RowFormat::MidiAssignment:
        return MidiAssignment(selected.object);
    case RowFormat::PanelCount:
        return wxString::Format(_("%d"), organ != nullptr ? PanelWindows(*organ).Count() : 0);
    case RowFormat::ControlRef: {
        OrgControl* const* control = Get<OrgControl**>(field);
        if (control == nullptr)
            return wxString();
        // A null target shows a request to choose one, instead of a blank.
        return *control != nullptr ? (*control)->GetPlainName() : _("Select control!");
    }
    case RowFormat::Position:
    case RowFormat::Offset: {
        const DispoInt16Pair pair = Get<DispoInt16Pair>(field);
        // Both halves must be present, or the column stays blank.
        if (pair.first == nullptr || pair.second == nullptr)
            return wxString();
        return wxString::Format(row.format == RowFormat::Position ? _("( %d ; %d )")
                                                                  : _("( %+d ; %+d )"),
                                int(*pair.first), int(*pair.second));
    }
    case RowFormat::ListSize: {
        const std::vector<int16_t>* list = Get<std::vector<int16_t>*>(field);
        return list != nullptr ? wxString::Format(_("%d"), int(list->size())) : wxString();
    }
    case RowFormat::RowColumn:
    case RowFormat::ColumnRow:
    case RowFormat::FixedSize: {
        const auto* control = dynamic_cast<const OrgDispControl*>(Get<OrgControl*>(field));
        if (control == nullptr)
            return wxString();
        if (row.format == RowFormat::RowColumn)
            return wxString::Format(_("%d / %d"), int(control->row), int(control->column));
        if (row.format == RowFormat::ColumnRow)
            return wxString::Format(_("%d / %d"), int(control->column), int(control->row));
        const auto* label = dynamic_cast<const OrgLabel*>(control);
        return label != nullptr
                   ? wxString::Format(_("%d / %d"), int(label->fixedWidth), int(label->fixedHeight))
                   : wxString();
    }
    case RowFormat::Rotation3D:
    case RowFormat::Rectangle: {
        const DispoInt16Quad quad = Get<DispoInt16Quad>(field);
        // A quad with any null pointer is shown blank rather than partly.
        if (std::any_of(std::begin(quad.v), std::end(quad.v),
                        [](const int16_t* p) { return p == nullptr; }))
            return wxString();
        const int a = *quad.v[0], b = *quad.v[1], c = *quad.v[2], d = *quad.v[3];
        if (row.format == RowFormat::Rectangle)
            return wxString::Format(_("( %d ; %d )-( %d ; %d )"), a, b, a + c, b + d);
        // The first three numbers are tenths of a degree; for example 155 shows as 15.5°. The
        // fourth is shown as it is.
        return wxString::Format(wxGetTranslation(wxString::FromUTF8(
                                    "( %0.1f\u00b0 ; %0.1f\u00b0 ; %0.1f\u00b0 ; %d )")),
                                a / 10.0, b / 10.0, c / 10.0, d);
    }
    case RowFormat::Manual:
        return number ? ManualText(*number) : wxString();
    case RowFormat::LayoutCount:
        return wxString::Format(_("%d"), organ != nullptr ? int(organ->NLay) : 0);
    case RowFormat::DrawstopTextOffset: {
        // Each selected item owns four consecutive entries, chosen by the row's kind counted from
        // `PictureCaption1`. For example item 2 with `PictureCaption3` reads entry 10. Entries
        // outside 0..59, or without an image file, show nothing, matching the bound the
        // `PictureCaption` preview checks.
        const int i = 4 * selected.index + (row.editKind - EditKind::PictureCaption1);
        if (organ == nullptr || i < 0 || i >= 60 || organ->DrawstopImageFiles[i].empty())
            return wxString();
        return wxString::Format(_("%+d / %+d"), int(organ->DrawstopImageOffsets[i][0]),
                                int(organ->DrawstopImageOffsets[i][1]));
    }
    default: // None, Unwritten and unknown formats leave the column as it is
        return std::nullopt;
    }
}

// ---- Fillers ----

namespace {

using namespace DispoItem;

// Adds rows from row 0 on, each text through the catalog.
class Rows {
public:
    // Each `Rows` starts at list row 0. Fillers therefore rebuild the list from the top unless
    // `row` is set first, as `AddFontRows` does.
    explicit Rows(DispoEd& editor) : ed(editor) {}

    // The text is looked up in the translation catalog. `AddText` takes text that is already
    // final.
    long Add(const char* text, int format, DispoField field, int kind)
    {
        return AddText(wxGetTranslation(text), format, std::move(field), kind);
    }
    long AddText(const wxString& text, int format, DispoField field, int kind)
    {
        ed.SetRow(row, text, format, std::move(field), kind);
        // Returns the index of the row just set, then moves on to the next one.
        return row++;
    }
    long Count(const char* text, DispoField field)
    {
        // A count row has no edit kind, so it is read-only apart from whatever the field's own
        // type allows.
        return Add(text, RowFormat::Number, std::move(field), EditKind::None);
    }

    void Name(OrgControl& control)
    {
        // Makes this control the editor's current object before its rows are added. Other editor
        // code works on that object, for example `CurrentPanel` casts it and the previews cast
        // `preview.object`.
        ed.currentObject = &control;
        Add("Name", RowFormat::Name, &control.name, EditKind::ControlName);
    }
    void Font(OrgFont& font)
    {
        // The header row is always added. Its "[-]"/"[+]" mark follows `fontRowsExpanded`, and
        // when collapsed it is the only font row.
        AddText(wxString(ed.fontRowsExpanded ? "[-] " : "[+] ") + _("Font..."), RowFormat::None, {},
                EditKind::FontHeader);
        if (!ed.fontRowsExpanded)
            return;
        const wxString indent(' ', 8);
        const long first = row;
        AddText(indent + _("name"), RowFormat::TextOrDefault, &font.fontName, EditKind::FontName);
        AddText(indent + _("size"), RowFormat::FontSize, &font, EditKind::FontSize);
        AddText(indent + _("Y spacing"), RowFormat::Number, &font.ySpacing, EditKind::TextSpacing);
        AddText(indent + _("bold"), RowFormat::YesNo, &font.bold, EditKind::Flag);
        AddText(indent + _("italic"), RowFormat::YesNo, &font.italic, EditKind::Flag);
        AddText(indent + _("underline"), RowFormat::YesNo, &font.underline, EditKind::Flag);
        AddText(indent + _("graved"), RowFormat::YesNo, &font.graved, EditKind::Flag);
        AddText(indent + _("color"), RowFormat::Colour, &font.textColour, EditKind::Colour);
        // Shades only the font rows just added, from `first` up to the next free row, so they
        // stand apart from the control's own rows.
        for (long i = first; i < row; ++i)
            ed.list->SetItemBackgroundColour(i, wxColour(240, 240, 240));
    }
    void Display(OrgDispControl& control)
    {
        // The order Name, Displayed, Font, Shortcut is shared by every drawstop and push button.
        // `Name` also sets the current object for them.
        Name(control);
        Add("Displayed?", RowFormat::YesNo, &control.displayed, EditKind::Flag);
        Font(control);
        Add("Shortcut key", RowFormat::Shortcut, &control.shortcutKey, EditKind::ShortcutKey);
    }
    void Drawstop(OrgDrawstop& d)
    {
        Display(d);
        // The control itself is the field, so the `RowColumn` format can read its `row` and
        // `column`. The `ControlPosition` preview writes the row through the field and the column
        // through `preview.column`.
        Add("Row/Column", RowFormat::RowColumn, static_cast<OrgControl*>(&d),
            EditKind::DrawstopPosition);
        Add("Inverted state?", RowFormat::YesNo, &d.invertedDisplay, EditKind::Flag);
        Add("Style", RowFormat::Number, &d.buttonStyle, EditKind::ButtonStyle);
        Add("Image", RowFormat::Number, &d.imageNum, EditKind::DrawstopImage);
        Add("MIDI command", RowFormat::MidiAssignment, {}, EditKind::MidiCommand);
        // Each set bit is one crescendo step. The `CrescendoStep` preview flips a single bit, and
        // the format shows 32 marks.
        Add("Crescendo", RowFormat::CrescendoMarks, &d.crescendoMask, EditKind::CrescendoSteps);
        Add("Links", RowFormat::ListSize, &d.links, EditKind::Links);
    }
    void Pushbutton(OrgPushbutton& b)
    {
        Display(b);
        Add("Row/Column", RowFormat::RowColumn, static_cast<OrgControl*>(&b),
            EditKind::ButtonPosition);
        Add("Image", RowFormat::Number, &b.imageNum, EditKind::ButtonImage);
        Add("Left aligned", RowFormat::YesNo, &b.labelOnLeft, EditKind::Flag);
        Add("MIDI command", RowFormat::MidiAssignment, {}, EditKind::MidiCommand);
    }

    DispoEd& ed;
    int row = 0;
};

// Gives null for an index outside the list, so fillers may pass item indexes unchecked.
template <typename T> T* At(std::vector<std::unique_ptr<T>>& list, int index)
{
    return index >= 0 && static_cast<size_t>(index) < list.size()
               ? list[static_cast<size_t>(index)].get()
               : nullptr;
}

OrgManual* ManualAt(OrgFile& organ, int m)
{
    // A manual must lie within both the organ's first..last range and 0..6, or null is returned.
    return m >= organ.FirstManual && m <= organ.LastManual && m >= 0 && m < 7 ? &organ.Manuals[m]
                                                                              : nullptr;
}

void FillOrgan(DispoEd& ed, OrgFile& o)
{
    Rows r(ed);
    r.Add("Church name", RowFormat::Text, &o.ChurchName, EditKind::Text);
    r.Add("Church address", RowFormat::Text, &o.ChurchAddress, EditKind::Text);
    r.Add("Organ builder", RowFormat::Text, &o.OrganBuilder, EditKind::Text);
    r.Add("Build date", RowFormat::Text, &o.OrganBuildDate, EditKind::Text);
    r.Add("Recording details", RowFormat::Text, &o.RecordingDetails, EditKind::Text);
    r.Add("Comments", RowFormat::Text, &o.OrganComments, EditKind::Text);
    r.Add("Info file", RowFormat::Text, &o.InfoFilename, EditKind::Text);
    r.Add("Amplitude level", RowFormat::Number, &o.AmplitudeLevel, EditKind::Amplitude);
    // This must stay the ninth row (index 8). The assignment of `volumeRow` at the end of
    // `FillOrgan` names it by that number, so adding or removing a row above it shifts the row the
    // volume meter updates.
    r.Add("Relative volume", RowFormat::Setting, &o.VolumeAdjust, EditKind::OrganVolume);
    r.Add("Screen width", RowFormat::ScreenSize, DispoScreenSize{&o.DispScreenSizeHoriz, false},
          EditKind::ScreenSize);
    r.Add("Screen height", RowFormat::ScreenSize, DispoScreenSize{&o.DispScreenSizeVert, true},
          EditKind::ScreenSize);
    r.Add("Drawstop rows", RowFormat::Number, &o.DispDrawstopRows, EditKind::DrawstopRows);
    r.Add("Drawstop columns", RowFormat::Number, &o.DispDrawstopCols, EditKind::DrawstopColumns);
    r.Add("Extra drawstop rows", RowFormat::Number, &o.DispExtraDrawstopRows,
          EditKind::ExtraDrawstopRows);
    r.Add("Extra drawstop columns", RowFormat::Number, &o.DispExtraDrawstopCols,
          EditKind::ExtraDrawstopColumns);
    r.Add("Button columns", RowFormat::Number, &o.DispButtonCols, EditKind::ButtonColumns);
    r.Add("Extra button rows", RowFormat::Number, &o.DispExtraButtonRows,
          EditKind::ExtraButtonRows);
    // The table's order is the order of the Yes/No rows. All of them use `EditKind::Flag`, which
    // toggles on a click.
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
        r.Add(flag.first, RowFormat::YesNo, flag.second, EditKind::Flag);
    // All five background rows share one kind. Its preview writes all five image numbers together
    // from the dialog's five values.
    r.Add("Console background", RowFormat::Number, &o.DispConsoleBackgroundImageNum,
          EditKind::Backgrounds);
    r.Add("Drawstop background", RowFormat::Number, &o.DispDrawstopBackgroundImageNum,
          EditKind::Backgrounds);
    r.Add("Key horizontal background", RowFormat::Number, &o.DispKeyHorizBackgroundImageNum,
          EditKind::Backgrounds);
    r.Add("Key vertical background", RowFormat::Number, &o.DispKeyVertBackgroundImageNum,
          EditKind::Backgrounds);
    r.Add("Drawstop inset background", RowFormat::Number, &o.DispDrawstopInsetBackgroundImageNum,
          EditKind::Backgrounds);
    r.Add("Drawstop style", RowFormat::OneBased, &o.DispButtonStyle, EditKind::ButtonStyle);
    r.Add("Control font", RowFormat::Text, &o.DispControlLabelFont, EditKind::FontName);
    // The volume meter keeps this row current.
    ed.volumeRow = 8;
}

void FillManual(DispoEd& ed, OrgManual& m)
{
    Rows r(ed);
    // The current object is set directly because a manual's name row is added here rather than
    // through `Rows::Name`.
    ed.currentObject = &m;
    r.Add("Name", RowFormat::Name, &m.name, EditKind::ControlName);
    r.Add("Input number", RowFormat::MidiInput, &m.midiInput, EditKind::MidiInput);
    r.Add("Volume", RowFormat::Number, &m.volume, EditKind::ManualVolume);
    r.Add("Output port", RowFormat::Setting, &m.outPort, EditKind::OutputPort);
    r.Add("Logical keys", RowFormat::Number, &m.logicalKeyCount, EditKind::LogicalKeys);
    r.Add("Accessible keys", RowFormat::Number, &m.accessibleKeyCount, EditKind::AccessibleKeys);
    r.Add("First logical key", RowFormat::Number, &m.firstAccessibleKey, EditKind::FirstLogicalKey);
    r.Add("First accessible key", RowFormat::Number, &m.firstMidiNote,
          EditKind::FirstAccessibleKey);
    r.Add("Tremulants", RowFormat::Number, &m.tremulantCount, EditKind::ManualTremulants);
    r.Add("Displayed?", RowFormat::YesNo, &m.displayed, EditKind::Flag);
    r.Add("Inverted?", RowFormat::YesNo, &m.keyColourInverted, EditKind::Flag);
    r.Add("Wooden?", RowFormat::YesNo, &m.keyColourWooden, EditKind::Flag);
}

void FillStop(DispoEd& ed, OrgStop& s)
{
    Rows r(ed);
    // A stop's pipe rows come before its drawstop rows. The current object becomes the stop only
    // when `Drawstop` reaches its name row.
    r.Add("Pipes...", RowFormat::Number, &s.NumberOfLogicalPipes, EditKind::Pipes);
    r.Add("First manual key", RowFormat::Number, &s.FirstAccessiblePipeLogicalKeyNumber,
          EditKind::FirstManualKey);
    r.Add("First accessible pipe", RowFormat::Number, &s.FirstAccessiblePipeLogicalPipeNumber,
          EditKind::FirstPipe);
    r.Add("Last accessible pipe", RowFormat::Number, &s.NumberOfAccessiblePipes,
          EditKind::LastPipe);
    r.Drawstop(s);
    r.Add("Windchest", RowFormat::WindchestName, &s.WindchestGroup, EditKind::Windchest);
    r.Add("Relative volume", RowFormat::Setting, &s.StopVolume, EditKind::StopVolume);
    r.Add("Pitch", RowFormat::Setting, &s.StopPitch, EditKind::StopPitch);
    r.Add("Percussive?", RowFormat::YesNo, &s.Percussive, EditKind::Flag);
}

void FillCoupler(DispoEd& ed, OrgFile& o, const DispoItemData& data)
{
    // Index -1 names the bass coupler and -2 the discant coupler. Any other index is a coupler of
    // the parent manual, bounds-checked through `At`.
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
    // The dialog's choice is zero-based. The `DestinationManual` preview adds the organ's first
    // manual before writing it.
    r.Add("Destination manual", RowFormat::Manual, &c->destinationManual,
          EditKind::DestinationManual);
    r.Add("Key shift", RowFormat::Number, &c->keyShift, EditKind::KeyShift);
    r.Add("First key", RowFormat::Number, &c->firstKey, EditKind::CouplerKeys);
    r.Add("Last key", RowFormat::Number, &c->lastKey, EditKind::CouplerKeys);
}

// Windchest rows for item `index`, read from record `index + 1`. The guard keeps that record
// inside the list; for example three records give items 0 and 1 and nothing for 2.
void FillWindchest(DispoEd& ed, OrgFile& o, int index)
{
    // Item j stands for group j + 1; record 0 is the organ's own.
    if (index < 0 || static_cast<size_t>(index) + 1 >= o.Windchests.size())
        return;
    OrgWindchest& w = *o.Windchests[static_cast<size_t>(index) + 1];
    Rows r(ed);
    ed.currentObject = &w;
    r.Add("Name", RowFormat::Name, &w.name, EditKind::ControlName);
    // Stored as 0..127, shown as a percentage, and written back from the dialog's percentage by
    // the `Panpot` preview.
    r.Add("Panpot", RowFormat::Percent, &w.Panpot, EditKind::Panpot);
    r.Add("Enclosures", RowFormat::Number, &w.NumberOfEnclosures, EditKind::WindchestEnclosures);
    r.Add("Tremulants", RowFormat::Number, &w.NumberOfTremulants, EditKind::WindchestTremulants);
}

void FillLabel(DispoEd& ed, OrgLabel& l)
{
    Rows r(ed);
    ed.currentObject = &l;
    r.Add("Title", RowFormat::Name, &l.name, EditKind::ControlName);
    r.Add("Displayed?", RowFormat::YesNo, &l.displayed, EditKind::Flag);
    r.Font(l);
    r.Add("Image", RowFormat::Number, &l.imageNum, EditKind::LabelImage);
    r.Add("File", RowFormat::Text, &l.imageFile, EditKind::PictureFile1);
    r.Add("Fill background?", RowFormat::YesNo, &l.fillBackground, EditKind::Flag);
    r.Add("Background color", RowFormat::Colour, &l.backgroundColour, EditKind::Colour);
    r.Add("Padding width", RowFormat::Number, &l.padWidth, EditKind::PaddingWidth);
    r.Add("Frame width", RowFormat::Number, &l.frameWidth, EditKind::FrameWidth);
    r.Add("Frame color", RowFormat::Colour, &l.frameColour, EditKind::Colour);
    // The label is the field, so the `ColumnRow` format shows its column before its row. The
    // `LabelPosition` preview writes the same two members.
    r.Add("X/Y pos", RowFormat::ColumnRow, static_cast<OrgControl*>(&l), EditKind::LabelPosition);
    r.Add("Fix width/height", RowFormat::FixedSize, static_cast<OrgControl*>(&l),
          EditKind::LabelSize);
}

// The count is read live each time the row is formatted, from a list captured by reference. The
// list must therefore outlive the rows, and such counts cannot be written.
template <typename List> DispoCount SizeOf(List& list)
{
    return [&list] { return static_cast<int32_t>(list.size()); };
}

// A filler that needs the loaded organ.
template <typename Fill> DispoEdTables::RowFiller WithOrgan(Fill fill)
{
    // Wraps a filler that needs the organ. While no organ is loaded the filler adds no rows at
    // all.
    return [fill](DispoEd& ed, const DispoItemData& data) {
        if (OrgFile* organ = theOrgan)
            fill(ed, *organ, data);
    };
}

} // namespace

// Adds the font rows starting at `row` into a list filled elsewhere, and returns the first row
// after them. That value is where the caller's next row goes, and it depends on whether the font
// rows are expanded.
long AddFontRows(DispoEd& editor, long row, OrgFont& font)
{
    Rows rows(editor);
    rows.row = static_cast<int>(row);
    rows.Font(font);
    return rows.row;
}

// One filler per item kind, stored in the slot of that kind. Kinds given no filler here are left
// as they are in the tables.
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
        // The stop count is a live count of the manual's stops. It is shown but cannot be edited
        // through the row.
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
            Rows(ed).Add("Number of couplers", RowFormat::CouplerCount, static_cast<OrgControl*>(m),
                         EditKind::None);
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
            r.Add("Name", RowFormat::Name, &e->name, EditKind::ControlName);
            r.Add("Input number", RowFormat::MidiInput, &e->midiInputNumber, EditKind::MidiInput);
            r.Add("Closed volume%", RowFormat::Number, &e->minimumLevel, EditKind::ClosedVolume);
        }
    });
    t.fill[Tremulants] = WithOrgan([](DispoEd& ed, OrgFile& o, D) {
        Rows(ed).Count("Number of tremulants", &o.NumberOfTremulants);
    });
    t.fill[Tremulant] = WithOrgan([](DispoEd& ed, OrgFile& o, D d) {
        if (OrgTremulant* tr = At(o.Tremulants, d.index)) {
            Rows r(ed);
            r.Drawstop(*tr);
            r.Add("Period", RowFormat::Setting, &tr->Period, EditKind::TremulantSettings);
            r.Add("Start rate", RowFormat::Number, &tr->StartRate, EditKind::TremulantSettings);
            r.Add("Stop rate", RowFormat::Number, &tr->StopRate, EditKind::TremulantSettings);
            r.Add("Amplitude modulation", RowFormat::Number, &tr->AmpModDepth,
                  EditKind::TremulantSettings);
            r.Add("Pitch modulation", RowFormat::Number, &tr->TuneModDepth,
                  EditKind::TremulantSettings);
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
        // Only -1 (clear) and -2 (main) name a special general; any other index adds no rows.
        OrgGeneral* g = d.index == -1   ? o.GeneralClear.get()
                        : d.index == -2 ? o.GeneralMain.get()
                                        : nullptr;
        if (g != nullptr)
            Rows(ed).Pushbutton(*g);
    });
    t.fill[Labels] = WithOrgan([](DispoEd& ed, OrgFile& o, D) {
        Rows r(ed);
        r.Count("Number of labels", &o.NumberOfLabels);
        r.Add("Font", RowFormat::Text, &o.DispGroupLabelFont, EditKind::FontName);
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
            // The target row comes first and reads the selected item's object. The push-button
            // rows then make the piston the current object through its name row.
            r.Add("Control", RowFormat::PistonTarget, {}, EditKind::PistonSource);
            r.Pushbutton(*p);
        }
    });
    t.fill[RegLocker] = WithOrgan([](DispoEd& ed, OrgFile& o, D) {
        // Rows appear only when the organ both has a locker and holds its object.
        if (!o.HasLocker || o.Locker == nullptr)
            return;
        Rows r(ed);
        r.Drawstop(*o.Locker);
        r.Add("Unlock MIDI codes", RowFormat::Text, &o.Locker->unlockText,
              EditKind::UnlockMidiCodes);
    });
    t.fill[Sostenuto] = WithOrgan([](DispoEd& ed, OrgFile& o, D) {
        if (o.Sostenuto == nullptr)
            return;
        Rows r(ed);
        r.Drawstop(*o.Sostenuto);
        // Shown with the `Manual` format. The `SostenutoManual` preview silences the sostenuto and
        // adds the organ's first manual to the dialog's zero-based choice.
        r.Add("Manual", RowFormat::Manual, &o.Sostenuto->manualIndex, EditKind::SostenutoManual);
    });
    t.fill[CrescendoInhibitor] = WithOrgan([](DispoEd& ed, OrgFile& o, D) {
        if (o.CrescendoInhibitor != nullptr)
            Rows(ed).Drawstop(*o.CrescendoInhibitor);
    });
    // Not wrapped by `WithOrgan`, because the `LayoutCount` format shows 0 itself when no organ is
    // loaded.
    t.fill[Layouts] = [](DispoEd& ed, D) {
        Rows(ed).Add("Number of layouts", RowFormat::LayoutCount, {}, EditKind::None);
    };
    t.fill[ConsoleLayout] = WithOrgan([](DispoEd& ed, OrgFile& o, D d) {
        // Layout names are indexed directly, so the bounds are checked before the name row is
        // added.
        if (d.index >= 0 && static_cast<size_t>(d.index) < o.LayoutNames.size())
            Rows(ed).Add("Name", RowFormat::Name, &o.LayoutNames[static_cast<size_t>(d.index)],
                         EditKind::LayoutName);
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
