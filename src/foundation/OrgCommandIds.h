#pragma once
// Every command id of the program, and the window ids that share their number
// space, in one place. The main menu, the toolbar, the console's keys, the
// MIDI functions, the Setzer and the organ model all send these to the main
// frame; its event table (app/OrgFrame.cpp) binds each name to one handler, so
// "what does id N run" is: find N here, then its name in that table.
//
// The numbers are fixed: the Setzer's MIDI functions and posted events carry
// them, and the frame's menu-state pass answers the whole range FirstId to
// LastId. Numbered lists (recent files, tuning systems, ...) take their ids from
// a block: a first id, a count and a small function from index to id.
//
// Plain C++ so that engine code can name a command without the GUI.
namespace OrgCmd {

// How many ids each numbered block holds.
constexpr int RecentCount = 9;
constexpr int SetzerBlockCount = 8;
constexpr int SetzerDigitCount = 10;
constexpr int SetzerStepCount = 6;
constexpr int TuningCount = 100;
constexpr int ShortOctaveCount = 100;
constexpr int DispositionCount = 1000;
constexpr int EnclosureMeterCount = 6;
constexpr int PanelCount = 1000;
constexpr int LayoutCount = 1000;

enum : int {
    // The range the main frame's menu-state pass answers, and the skin panel
    // windows hand on to the frame.
    FirstId = 5999,
    LastId = 9330,

    // Program menu.
    Exit = 5006, // outside the range: always enabled
    Open = 6000,
    ImportOrgan = 6001,
    OpenManaged = 6002,
    Reload = 6003,
    Revert = 6004,
    RecentFirst = 6006, // .. 6014, recent files 1..9
    Close = 6016,
    ToggleAutoSave = 6017, // no menu item
    CreatePipes = 6018,    // "&PIPES creation": writes the .pipes cache
    Properties = 6019,
    SaveRegistration = 6020,
    LoadRegistration = 6021,
    // An older numbering of the recent files; still bound to the open
    // handler, which passes them on.
    OldRecentFirst = 5051,
    OldRecentLast = 5059,

    // Functions menu: the Setzer.
    SetzerSet = 6022,
    SetzerSetOff = 6023, // no menu item: posted after every store
    SetzerPlus1 = 6024,  // the six steps run SetzerPlus1 .. SetzerMinus100
    SetzerPlus10 = 6025,
    SetzerPlus100 = 6026,
    SetzerMinus1 = 6027,
    SetzerMinus10 = 6028,
    SetzerMinus100 = 6029,
    GeneralMain = 6030,  // "&C = main registration"
    GeneralClear = 6031, // "&GC = all stops off"
    SetzerPanel = 6032,
    SetzerSettings = 6033,
    // The Setzer commands without a menu item (the console's keys, MIDI).
    SetzerDigitFirst = 6034, // .. 6043: digit 0..9 pressed
    SetzerBlockFirst = 6044, // .. 6051: block A..H
    SetzerDeleteDigit = 6052,
    SetzerPrevious = 6053,
    SetzerNext = 6054,
    SetzerSetNumber = 6055,
    SetzerCancelEntry = 6056,
    SetzerTimer = 6057, // the Setzer control's timer, not a command
    SetzerFixGeneral = 6058,
    SetzerPiston = 6059,
    SetzerDigitReleaseFirst = 6060, // .. 6069: digit 0..9 released

    // Functions menu: crescendo and couplers.
    CrescSettings = 6070,
    CrescPlus1 = 6071,
    CrescMinus1 = 6072,
    CrescOut = 6073,
    CouplerSettings = 6075,
    BassCoupler = 6076,
    DiscantCoupler = 6077,

    // Extras menu.
    MidiLog = 6078,
    DispositionEditor = 6079,
    Balances = 6080,
    Intonation = 6081,
    TuningFirst = 6082, // .. 6181
    ShortOctaveFirst = 6182, // .. 6281; the menu has 0 normal, 1 E, 2 C

    // Audio menu.
    Record = 6282,
    Panic = 6283,

    // Instruments menu.
    DispositionFirst = 6284, // .. 7283
    NoDispositions = 7284,
    ModifyDispositions = 7285,

    // Settings menu.
    MidiSettings = 7286,
    AudioSettings = 7287,
    ReverbSettings = 7288,
    Preferences = 7289,
    StopSettings = 7290,
    ObjectIntonation = 7291, // no menu item: the intonation of manual 0's first stop
    TuneSettings = 7292, // "Fine&tune..."

    // The items that open the submenus fed by data: enabled only while their
    // submenu holds something, as an empty one opens a blank box.
    RecentMenu = 7293,  // "Recent &files"
    LayoutsMenu = 7294, // "&Layouts"
    PanelsMenu = 7295,  // "&Panels"

    // About menu.
    About = 7298,
    WaveDump = 7299,

    // Window ids of the frame's audio controls and toolbar meters.
    VolumeControl = 7300,    // and its two helpers 7301, 7302
    PolyphonyControl = 7303, // and its helper 7304
    TransposeMeter = 7306,
    FineTuneMeter = 7307,
    CrescendoMeter = 7308,
    VolumeMeter = 7309,
    EnclosureMeterFirst = 7310, // .. 7315

    // View menu.
    ViewNormal = 7316, // the view modes 0..2 run ViewNormal .. ViewCompact
    ViewDivided = 7317,
    ViewCompact = 7318,
    ShowEnclosurePedals = 7319,
    ShowManuals = 7320,
    ShowDivisionals = 7321,
    ZoomOriginal = 7322,
    ZoomFit = 7323,
    SkinLock = 7324,
    NoSkin = 7325,     // shows the main window again
    PanelFirst = 7326, // .. 8325: bitmap panels, with and without skin
    LayoutFirst = 8326, // .. 9325

    // Settings menu, "Language" submenu.
    LanguageHungarian = 9327,
    LanguageEnglish = 9328,
    LanguageGerman = 9329,

    // The last id of each block.
    RecentLast = RecentFirst + RecentCount - 1,
    SetzerDigitLast = SetzerDigitFirst + SetzerDigitCount - 1,
    SetzerBlockLast = SetzerBlockFirst + SetzerBlockCount - 1,
    SetzerDigitReleaseLast = SetzerDigitReleaseFirst + SetzerDigitCount - 1,
    TuningLast = TuningFirst + TuningCount - 1,
    ShortOctaveLast = ShortOctaveFirst + ShortOctaveCount - 1,
    DispositionLast = DispositionFirst + DispositionCount - 1,
    EnclosureMeterLast = EnclosureMeterFirst + EnclosureMeterCount - 1,
    PanelLast = PanelFirst + PanelCount - 1,
    LayoutLast = LayoutFirst + LayoutCount - 1,
};

// Id of entry `index` (0-based) of a block; id - first gives the index back.
// clang-format off
constexpr int RecentFile(int index) { return RecentFirst + index; }
constexpr int SetzerStep(int index) { return SetzerPlus1 + index; }
constexpr int SetzerDigit(int digit) { return SetzerDigitFirst + digit; }
constexpr int SetzerDigitRelease(int digit) { return SetzerDigitReleaseFirst + digit; }
constexpr int SetzerBlock(int block) { return SetzerBlockFirst + block; }
constexpr int TuningSystem(int index) { return TuningFirst + index; }
constexpr int ShortOctave(int mode) { return ShortOctaveFirst + mode; }
constexpr int Disposition(int index) { return DispositionFirst + index; }
constexpr int EnclosureMeter(int index) { return EnclosureMeterFirst + index; }
constexpr int ViewMode(int mode) { return ViewNormal + mode; }
constexpr int Panel(int index) { return PanelFirst + index; }
constexpr int Layout(int index) { return LayoutFirst + index; }
// clang-format on

// The blocks keep clear of the single ids next to them and of each other.
static_assert(SetzerPlus1 + SetzerStepCount - 1 == SetzerMinus100, "six Setzer steps");
static_assert(RecentLast < Close && SetzerDigitReleaseLast < CrescSettings, "block overlaps");
static_assert(TuningLast < ShortOctaveFirst && ShortOctaveLast < Record, "block overlaps");
static_assert(Panic < DispositionFirst && DispositionLast < NoDispositions, "block overlaps");
static_assert(TuneSettings < RecentMenu && PanelsMenu < About, "block overlaps");
static_assert(WaveDump < VolumeControl && EnclosureMeterLast < ViewNormal, "block overlaps");
static_assert(NoSkin < PanelFirst && PanelLast < LayoutFirst, "block overlaps");
static_assert(LayoutLast < LanguageHungarian && LanguageGerman <= LastId, "block overlaps");

// True when `id` lies in first..last.
constexpr bool InRange(int id, int first, int last)
{
    return id >= first && id <= last;
}

} // namespace OrgCmd
