#pragma once
// The names of the disposition editor's edit kinds and row display formats.
// A row of the Parameters/Values list carries one of each: its format says
// how the "Values" column writes the member, its edit kind what "&Modify"
// does with it (the prompt or dialog, the live preview and what is redrawn
// afterwards). Every table, dispatcher and test speaks of them through these
// names; tools/check_command_ids.sh fails a bare number in their place.
//
// The numbers are the ones the row tables were first written with and are
// kept; none of them is stored in a file.

// What "&Modify" edits on a row.
namespace EditKind {
enum Kind : int {
    None = 0,                  // the row cannot be edited
    Text = 1,                  // a text of the organ, prompted under the row's caption
    LayoutName = 2,            // a console layout's name
    ChangeWithoutPrompt = 3,   // counts as changed at once, without a prompt
    ControlName = 4,           // an object's name (one line in the tree)
    ShortcutKey = 5,           // a control's shortcut key
    Flag = 6,                  // a Yes/No member, inverted at a click
    Colour = 7,                // a text or background colour
    FontName = 8,              // a font's face name
    FontSize = 9,              // a font's size
    TextSpacing = 10,          // a font's vertical text spacing
    FontHeader = 11,           // opens or closes the font rows below it
    Backgrounds = 12,          // the console's five background pictures
    ButtonStyle = 13,          // the drawstop style
    ScreenSize = 14,           // the console's width and height
    Amplitude = 15,            // the organ's amplitude level
    OrganVolume = 16,          // the organ's relative volume
    DrawstopRows = 17,         // the console grid: normal drawstop rows
    DrawstopColumns = 18,      // normal drawstop columns
    ExtraDrawstopRows = 19,    // extra drawstop rows
    ExtraDrawstopColumns = 20, // extra drawstop columns
    ButtonColumns = 21,        // button columns
    ExtraButtonRows = 22,      // extra button rows
    MidiInput = 23,            // a manual's or enclosure's MIDI input number
    OutputPort = 24,           // a manual's audio output port
    ManualVolume = 25,         // a manual's relative volume
    AccessibleKeys = 26,       // a manual's number of accessible keys
    FirstAccessibleKey = 27,   // the MIDI note of a manual's first accessible key
    LogicalKeys = 28,          // a manual's number of logical keys
    FirstLogicalKey = 29,      // a manual's first logical key
    DrawstopImage = 30,        // a drawstop's image variation
    MidiCommand = 31,          // a drawstop's or button's MIDI command (its own dialog)
    ButtonImage = 32,          // a push button's image
    DrawstopPosition = 33,     // a drawstop's row and column
    ButtonPosition = 34,       // a push button's row and column
    CrescendoSteps = 35,       // the crescendo steps a drawstop is on in
    StopVolume = 36,           // a stop's relative volume
    StopPitch = 37,            // a stop's relative pitch
    Windchest = 38,            // the windchest a stop stands on
    FirstManualKey = 39,       // the key of a stop's first accessible pipe
    FirstPipe = 40,            // a stop's first accessible pipe
    LastPipe = 41,             // a stop's last accessible pipe
    DestinationManual = 42,    // a coupler's destination manual
    KeyShift = 43,             // a coupler's key shift
    CouplerKeys = 44,          // a coupler's first and last key
    SostenutoManual = 45,      // the sostenuto's manual
    Panpot = 46,               // a windchest's pan
    ClosedVolume = 47,         // a closed enclosure's volume
    TremulantSettings = 48,    // a tremulant's period, rates and depths
    WindchestTremulants = 49,  // the tremulants a windchest follows
    WindchestEnclosures = 50,  // the enclosures a windchest follows
    PistonSource = 51,         // what a reversible piston operates
    ManualTremulants = 52,     // the tremulants of a manual
    Pipes = 53,                // a stop's pipes (the pipe manager)
    LabelImage = 54,           // a label's image
    FrameWidth = 55,           // a label's frame width
    PaddingWidth = 56,         // a label's padding width
    LabelPosition = 57,        // a label's place
    LabelSize = 58,            // a label's fixed width and height
    BitmapPosition = 59,       // a panel object's or key's picture position
    ImageFile = 60,            // a panel's or panel object's picture file
    PanelControl = 61,         // the control a panel object stands for
    BitmapCount = 62,          // a panel object's number of pictures
    KeyCount = 63,             // a panel keyboard's number of keys
    CaptionOffset = 64,        // a panel object's caption offset in one picture
    Caption = 65,              // a panel object's caption
    InternalName = 66,         // a panel object's own name
    ObjectShown = 67,          // whether a panel object or keyboard is shown
    Links = 68,                // a drawstop's links
    UnlockMidiCodes = 69,      // the register locker's unlocking MIDI codes
    Caption3D = 70,            // a panel object's caption rotation in one picture
    ClickRect = 71,            // a panel object's click area in one picture
    // A label's picture file, or the pictures of an image slot in the
    // console's order: OFF and ON (a button slot has these two), then a
    // drawstop slot's second OFF and ON. The four follow each other.
    PictureFile1 = 72,
    PictureFile2 = 73,
    PictureFile3 = 74,
    PictureFile4 = 75,
    ReadOnly = 76, // a row shown but never edited
    // The caption offset in a drawstop slot's picture 1..4, in the same order.
    PictureCaption1 = 77,
    PictureCaption2 = 78,
    PictureCaption3 = 79,
    PictureCaption4 = 80,
    Count = 81
};
} // namespace EditKind

// How the "Values" column writes a row's member.
namespace RowFormat {
enum Format : int {
    None = 0,                // the column is written once and left alone
    Setting = 1,             // a number (a setting: volume, pitch, port, period)
    Number = 2,              // a number
    OneBased = 3,            // a number shown one higher than stored
    Text = 4,                // a text as it stands
    TextOrDefault = 5,       // a text; "(default)" when empty
    Name = 6,                // an object's name
    YesNo = 7,               // "Yes" or "No"
    MidiInput = 8,           // an input number and the MIDI function it names
    Colour = 9,              // a colour's name
    Shortcut = 10,           // a shortcut key
    CrescendoMarks = 11,     // the 32 crescendo steps as O and .
    FontSize = 12,           // a font's size name or pixel size
    ScreenSize = 13,         // a screen size preset's name
    WindchestName = 14,      // the name of the windchest numbered by the member
    Percent = 15,            // a 0..127 value as a percentage
    PistonTarget = 16,       // the selected piston's target
    CouplerCount = 17,       // a manual's couplers that the tree shows
    MidiAssignment = 18,     // the selected control's MIDI assignment
    PanelCount = 19,         // the number of panels
    ControlRef = 20,         // the control a panel object stands for
    Position = 21,           // "( x ; y )"
    ListSize = 22,           // the size of a list
    Unwritten = 23,          // like None: the column is left alone
    RowColumn = 24,          // a drawstop's or button's "row / column"
    ColumnRow = 25,          // a label's "column / row"
    FixedSize = 26,          // a label's fixed "width / height"
    Offset = 27,             // "( +x ; +y )"
    Rotation3D = 28,         // a caption's three angles and perspective
    Manual = 29,             // "n. name" of the manual numbered by the member
    Rectangle = 30,          // "( x ; y )-( x2 ; y2 )"
    LayoutCount = 31,        // the number of console layouts
    DrawstopTextOffset = 32, // the caption offset of a drawstop image slot's picture
    Count = 33
};
} // namespace RowFormat
