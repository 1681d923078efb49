#pragma once
// The names of every section and key of a definition, in the two vocabularies:
// column 0 the long form (the .organ files, main section "Organ"), column 1 the
// short form (our .disp files, main section "Main"). Code names a key by its row;
// the one global switch DispKeyMode picks the column for every reader and writer.
#include <atomic>

#include <wx/string.h>

constexpr int DispKeyCount = 313;

// 313 rows of (long, short), then a row of two null pointers. The row index is
// the key's identity, so the rows never move.
extern const wchar_t* const DispKeyTable[DispKeyCount + 1][2];

// The rows by name, after the long key: a pattern conversion (%d, %03d, ...)
// becomes N, the prefix pattern of row 115 PrefixN. Where two rows share a long
// text, the row used inside registrations carries Reg, the control's button
// style Control, the load-set name LoadSet. Rows marked unused belong to the
// vocabulary but nothing reads or writes them; they keep their places.
enum DispKeyRow : int {
    // Section names and section-name prefixes
    DK_Organ = 0,             // Organ / Main
    DK_Coupler = 1,           // Coupler / Cpl
    DK_DivisionalCoupler = 2, // DivisionalCoupler / DivCpl
    DK_Divisional = 3,        // Divisional / Div
    DK_General = 4,           // General / Gen
    DK_FixGen = 5,            // FixGen / Fix
    DK_ReversiblePiston = 6,  // ReversiblePiston / Pis
    DK_Stop = 7,              // Stop / Stp
    DK_Tremulant = 8,         // Tremulant / Trm
    DK_Locker = 9,            // Locker / Locker
    DK_Sost = 10,             // Sost / Sost
    DK_Skins = 11,            // Skins / Skins
    DK_CollAdd = 12,          // CollAdd / CollAdd
    DK_CollSub = 13,          // CollSub / CollSub
    DK_Img = 14,              // Img / Img
    DK_CrInhib = 15,          // CrInhib / CrInhib

    // Main section: descriptive texts and combination options
    DK_ChurchName = 16,                          // ChurchName / ChurchName
    DK_ChurchAddress = 17,                       // ChurchAddress / ChurchAdr
    DK_OrganBuilder = 18,                        // OrganBuilder / OrgBld
    DK_OrganBuildDate = 19,                      // OrganBuildDate / OrgBldDate
    DK_OrganComments = 20,                       // OrganComments / Comments
    DK_RecordingDetails = 21,                    // RecordingDetails / RecDet
    DK_InfoFilename = 22,                        // InfoFilename / InfoFn
    DK_HasPedals = 23,                           // HasPedals / Ped
    DK_AmplitudeLevel = 24,                      // AmplitudeLevel / Amp
    DK_DivisionalsStoreIntermanualCouplers = 25, // DivisionalsStoreIntermanualCouplers / DivInter
    DK_DivisionalsStoreIntramanualCouplers = 26, // DivisionalsStoreIntramanualCouplers / DivIntra
    DK_DivisionalsStoreTremulants = 27,          // DivisionalsStoreTremulants / DivTrem
    DK_GeneralsStoreDivisionalCouplers = 28,     // GeneralsStoreDivisionalCouplers / GenDivCpl
    DK_CombinationsStoreNonDisplayedDrawstops = 29, // short: CombNonDisp

    // Main section: console geometry, images and fonts
    DK_DispScreenSizeHoriz = 30,                 // DispScreenSizeHoriz / W
    DK_DispScreenSizeVert = 31,                  // DispScreenSizeVert / H
    DK_DispDrawstopBackgroundImageNum = 32,      // DispDrawstopBackgroundImageNum / StopBg
    DK_DispConsoleBackgroundImageNum = 33,       // DispConsoleBackgroundImageNum / ConsoleBg
    DK_DispKeyHorizBackgroundImageNum = 34,      // DispKeyHorizBackgroundImageNum / KeyHBg
    DK_DispKeyVertBackgroundImageNum = 35,       // DispKeyVertBackgroundImageNum / KeyVBg
    DK_DispDrawstopInsetBackgroundImageNum = 36, // short: StopInsetBg
    DK_DispControlLabelFont = 37,                // DispControlLabelFont / CtrlFont
    DK_DispShortcutKeyLabelFont = 38,            // DispShortcutKeyLabelFont / KbdFont
    DK_DispShortcutKeyLabelColour = 39,          // DispShortcutKeyLabelColour / KbdColor (unused)
    DK_DispGroupLabelFont = 40,                  // DispGroupLabelFont / LblFont
    DK_DispDrawstopCols = 41,                    // DispDrawstopCols / DSCols
    DK_DispDrawstopRows = 42,                    // DispDrawstopRows / DSRows
    DK_DispDrawstopColsOffset = 43,              // DispDrawstopColsOffset / DSColOfs
    DK_DispDrawstopOuterColOffsetUp = 44,        // DispDrawstopOuterColOffsetUp / DSOutUp
    DK_DispPairDrawstopCols = 45,                // DispPairDrawstopCols / DSPair
    DK_DispExtraDrawstopRows = 46,               // DispExtraDrawstopRows / DSXRows
    DK_DispExtraDrawstopCols = 47,               // DispExtraDrawstopCols / DSXCols
    DK_DispButtonCols = 48,                      // DispButtonCols / BtnCols
    DK_DispExtraButtonRows = 49,                 // DispExtraButtonRows / BtnXRows
    DK_DispExtraPedalButtonRow = 50,             // DispExtraPedalButtonRow / PedXRow
    DK_DispExtraPedalButtonRowOffset = 51,       // DispExtraPedalButtonRowOffset / PedXOfs
    DK_DispExtraPedalButtonRowOffsetRight = 52,  // DispExtraPedalButtonRowOffsetRight / PedXOfsR
    DK_DispButtonsAboveManuals = 53,             // DispButtonsAboveManuals / BtnAbove
    DK_DispTrimAboveManuals = 54,                // DispTrimAboveManuals / TrimAboveMan
    DK_DispTrimBelowManuals = 55,                // DispTrimBelowManuals / TrimBelowMan
    DK_DispTrimAboveExtraRows = 56,              // DispTrimAboveExtraRows / TrimAboveXRows
    DK_DispExtraDrawstopRowsAboveExtraButtonRows = 57, // short: DSOnBtn
    DK_DispManualsVCentered = 58,                      // DispManualsVCentered / ManVCenter
    DK_DispButtonStyle = 59,                           // DispButtonStyle / BtnStyle

    // Main section: organ options, windows, layouts, bass and discant couplers
    DK_HasGeneralClear = 60, // HasGeneralClear / HasGC
    DK_HasGeneralMain = 61,  // HasGeneralMain / HasGM
    DK_HasLocker = 62,       // HasLocker / HasLocker
    DK_HideRelease = 63,     // HideRelease / HideRel
    DK_Volume = 64,          // Volume / Vol
    DK_VolumeAdjust = 65,    // VolumeAdjust / VolAdj
    DK_PanelMode = 66,       // PanelMode / PanelMode
    DK_WndMaximized = 67,    // WndMaximized / WndMax
    DK_MainWndX = 68,        // MainWndX / MainWndX
    DK_MainWndY = 69,        // MainWndY / MainWndY
    DK_LeftWndX = 70,        // LeftWndX / LWndX
    DK_LeftWndY = 71,        // LeftWndY / LWndY
    DK_CenterWndX = 72,      // CenterWndX / CWndX
    DK_CenterWndY = 73,      // CenterWndY / CWndY
    DK_RightWndX = 74,       // RightWndX / RWndX
    DK_RightWndY = 75,       // RightWndY / RWndY
    DK_HideEnclosure = 76,   // HideEnclosure / HideEnc
    DK_HideManuals = 77,     // HideManuals / HideMan
    DK_TuneSystem = 78,      // TuneSystem / TuneSys
    DK_General000 = 79,      // General000 / GenGC
    DK_General999 = 80,      // General999 / GenGM
    DK_Coupler898 = 81,      // Coupler898 / CplBASS
    DK_Coupler899 = 82,      // Coupler899 / CplDISC
    DK_DrawSmallDS = 83,     // DrawSmallDS / SmallDS
    DK_NoCPanel = 84,        // NoCPanel / NoCPanel
    DK_NoIMB = 85,           // NoIMB / NoIMB
    DK_SkinLock = 86,        // SkinLock / SkinLock
    DK_NLay = 87,            // NLay / NLay
    DK_CurrLay = 88,         // CurrLay / CurrLay
    DK_LayN = 89,            // Lay%d / Lay%d
    DK_NImg = 90,            // NImg / NImg (unused)
    DK_NoDS32 = 91,          // NoDS32 / NoDS32
    DK_BassCoupler = 92,     // BassCoupler / BassCpl
    DK_DiscantCoupler = 93,  // DiscantCoupler / DiscCpl

    // Panel window geometry and the common visibility key
    DK_X = 94,          // X / X
    DK_Y = 95,          // Y / Y
    DK_W = 96,          // W / W
    DK_H = 97,          // H / H
    DK_XN = 98,         // X%d / X%d (unused)
    DK_YN = 99,         // Y%d / Y%d (unused)
    DK_WN = 100,        // W%d / W%d (unused)
    DK_HN = 101,        // H%d / H%d (unused)
    DK_Displayed = 102, // Displayed / Show

    // Object counts
    DK_NumberOfManuals = 103,            // NumberOfManuals / NMan
    DK_NumberOfEnclosures = 104,         // NumberOfEnclosures / NEnc
    DK_NumberOfTremulants = 105,         // NumberOfTremulants / NTrm
    DK_NumberOfWindchestGroups = 106,    // NumberOfWindchestGroups / NWnd
    DK_NumberOfReversiblePistons = 107,  // NumberOfReversiblePistons / NPis
    DK_NumberOfLabels = 108,             // NumberOfLabels / NLbl
    DK_NumberOfGenerals = 109,           // NumberOfGenerals / NGen
    DK_NumberOfDivisionalCouplers = 110, // NumberOfDivisionalCouplers / NDivCpl
    DK_NumberOfFixGenerals = 111,        // NumberOfFixGenerals / NFix
    DK_NumberOfStops = 112,              // NumberOfStops / NStp
    DK_NumberOfCouplers = 113,           // NumberOfCouplers / NCpl
    DK_NumberOfDivisionals = 114,        // NumberOfDivisionals / NDiv

    // Numbered section names and references
    DK_PrefixN = 115,            // %s%03d / %s%d
    DK_ManualN = 116,            // Manual%03d / Man%d
    DK_EnclosureN = 117,         // Enclosure%03d / Enc%d
    DK_WindchestGroupN = 118,    // WindchestGroup%03d / Wnd%d
    DK_TremulantN = 119,         // Tremulant%03d / Trm%d
    DK_ReversiblePistonN = 120,  // ReversiblePiston%03d / Pis%d
    DK_LabelN = 121,             // Label%03d / Lbl%d
    DK_GeneralN = 122,           // General%03d / Gen%d
    DK_FixGenN = 123,            // FixGen%03d / Fix%d
    DK_DivisionalN = 124,        // Divisional%03d / Div%d
    DK_DivisionalCouplerN = 125, // DivisionalCoupler%03d / DivCpl%d
    DK_CouplerN = 126,           // Coupler%03d / Cpl%d
    DK_StopN = 127,              // Stop%03d / Stp%d

    // Drawstop and MIDI keys of console controls
    DK_DisplayInInvertedState = 128,       // DisplayInInvertedState / Invert
    DK_DispImageNum = 129,                 // DispImageNum / Img
    DK_StopControlMIDIKeyNumber = 130,     // StopControlMIDIKeyNumber / Midi1
    DK_StopControlMIDIKeyNumber2 = 131,    // StopControlMIDIKeyNumber2 / Midi2
    DK_StopControlMIDIChannelNumber = 132, // StopControlMIDIChannelNumber / MidiCh
    DK_StopControlMIDIType = 133,          // StopControlMIDIType / MidiType
    DK_MIDIFeedback = 134,                 // MIDIFeedback / MidiFB
    DK_MIDIInvert = 135,                   // MIDIInvert / MidiInv
    DK_StopControlHide = 136,              // StopControlHide / Hide
    DK_ControlDispButtonStyle = 137,       // DispButtonStyle / Style
    DK_MIDIInputNumber = 138,              // MIDIInputNumber / MidiIn
    DK_MIDIProgramChangeNumber = 139,      // MIDIProgramChangeNumber / MidiPC

    // Collectives and panel-list visibility
    DK_NCollAdd = 140, // NCollAdd / NCollAdd
    DK_NCollSub = 141, // NCollSub / NCollSub
    DK_CollAddN = 142, // CollAdd%d / CollAdd%d
    DK_CollSubN = 143, // CollSub%d / CollSub%d
    DK_NameN = 144,    // Name%d / Name%d
    DK_HideN = 145,    // Hide%d / Hide%d
    DK_MHidN = 146,    // MHid%d / MHid%d

    // Bitmap panels and skins
    DK_NPanels = 147,   // NPanels / NPanels
    DK_PanelN = 148,    // Panel%d / Panel%d
    DK_NObj = 149,      // NObj / NObj
    DK_NBmpN = 150,     // NBmp%d / NBmp%d
    DK_ObjNFileN = 151, // Obj%dFile%d / Obj%dFile%d
    DK_ObjNXN = 152,    // Obj%dX%d / Obj%dX%d
    DK_ObjNYN = 153,    // Obj%dY%d / Obj%dY%d
    DK_CtrlN = 154,     // Ctrl%d / Ctrl%d
    DK_BgFile = 155,    // BgFile / BgFile
    DK_NKeyN = 156,     // NKey%d / NKey%d
    DK_ManNFoffN = 157, // Man%dFoff%d / Man%dFoff%d
    DK_ManNFonN = 158,  // Man%dFon%d / Man%dFon%d
    DK_ManNXoffN = 159, // Man%dXoff%d / Man%dXoff%d
    DK_ManNXonN = 160,  // Man%dXon%d / Man%dXon%d
    DK_ManNYoffN = 161, // Man%dYoff%d / Man%dYoff%d
    DK_ManNYonN = 162,  // Man%dYon%d / Man%dYon%d
    DK_CaptN = 163,     // Capt%d / Capt%d
    DK_CaptNXN = 164,   // Capt%dX%d / Capt%dX%d
    DK_CaptNYN = 165,   // Capt%dY%d / Capt%dY%d
    DK_3DNXN = 166,     // 3D%dX%d / 3D%dX%d
    DK_3DNYN = 167,     // 3D%dY%d / 3D%dY%d
    DK_3DNZN = 168,     // 3D%dZ%d / 3D%dZ%d
    DK_3DNPN = 169,     // 3D%dP%d / 3D%dP%d
    DK_NSkin = 170,     // NSkin / NSkin
    DK_ClkNXN = 171,    // Clk%dX%d / Clk%dX%d
    DK_ClkNYN = 172,    // Clk%dY%d / Clk%dY%d
    DK_ClkNWN = 173,    // Clk%dW%d / Clk%dW%d
    DK_ClkNHN = 174,    // Clk%dH%d / Clk%dH%d

    // Named load sets (section LoadSets)
    DK_NSets = 175,        // NSets / NSets
    DK_Act = 176,          // Act / Act
    DK_LoadSetNameN = 177, // Name%d / Name%d
    DK_DataN = 178,        // Data%d / Data%d
    DK_AdHoc = 179,        // AdHoc / AdHoc

    // Keys common to displayed controls and their text style
    DK_Name = 180,               // Name / Name
    DK_ShortcutKey = 181,        // ShortcutKey / Kbd
    DK_DispLabelColour = 182,    // DispLabelColour / TxtColor
    DK_DispLabelFontName = 183,  // DispLabelFontName / Font
    DK_DispLabelFontSize = 184,  // DispLabelFontSize / FontSize
    DK_DispLabelFontXSize = 185, // DispLabelFontXSize / FontXSize
    DK_DispLabelBold = 186,      // DispLabelBold / Bold
    DK_DispLabelItalic = 187,    // DispLabelItalic / Ital
    DK_DispLabelGraved = 188,    // DispLabelGraved / Graved
    DK_DispLabelYSpacing = 189,  // DispLabelYSpacing / FontYSp
    DK_DispLabelUnderline = 190, // DispLabelUnderline / UL

    // Couplers, sostenuto and divisional couplers
    DK_SourceManual = 191,                                  // SourceManual / SMan
    DK_UnisonOff = 192,                                     // UnisonOff / UOff
    DK_DestinationManual = 193,                             // DestinationManual / DMan
    DK_DestinationKeyshift = 194,                           // DestinationKeyshift / Shift
    DK_CoupleToSubsequentUnisonIntermanualCouplers = 195,   // short: NextUni
    DK_CoupleToSubsequentUpwardIntermanualCouplers = 196,   // short: NextUpInter
    DK_CoupleToSubsequentDownwardIntermanualCouplers = 197, // short: NextDnInter
    DK_CoupleToSubsequentUpwardIntramanualCouplers = 198,   // short: NextUpIntra
    DK_CoupleToSubsequentDownwardIntramanualCouplers = 199, // short: NextDnIntra
    DK_FirstKey = 200,                                      // FirstKey / FKey
    DK_LastKey = 201,                                       // LastKey / LKey
    DK_Man = 202,                                           // Man / Man
    DK_BiDirectionalCoupling = 203,                         // BiDirectionalCoupling / BiDir

    // Registrations, drawstop layout and crescendo
    DK_TremNumN = 204,                 // TremNum%03d / TrmNum%d
    DK_RegStop = 205,                  // Stop / Stp
    DK_RegCoupler = 206,               // Coupler / Cpl
    DK_RegTremulant = 207,             // Tremulant / Trm
    DK_DivCpl = 208,                   // DivCpl / DCpl
    DK_DispDrawstopRow = 209,          // DispDrawstopRow / DSRow
    DK_DispDrawstopCol = 210,          // DispDrawstopCol / DSCol
    DK_CrescBits = 211,                // CrescBits / CrBits
    DK_CrescBitN = 212,                // CrescBit%02d / CrBit%d
    DK_NLinks = 213,                   // NLinks / NLinks
    DK_LinkN = 214,                    // Link%03d / Lnk%d
    DK_AmpMinimumLevel = 215,          // AmpMinimumLevel / AmpMin
    DK_UnlockStr = 216,                // UnlockStr / UlStr
    DK_StopManualN = 217,              // StopManual%03d / StpMan%d
    DK_StopNumberN = 218,              // StopNumber%03d / StopNumber%03d
    DK_StopNN = 219,                   // Stop%1d%02d / Stp%1d%02d
    DK_CouplerManualN = 220,           // CouplerManual%03d / CplMan%d
    DK_CouplerNumberN = 221,           // CouplerNumber%03d / CouplerNumber%03d
    DK_CouplerNN = 222,                // Coupler%1d%02d / Cpl%1d%02d
    DK_TremulantNumberN = 223,         // TremulantNumber%03d / TremulantNumber%03d
    DK_RegTremulantN = 224,            // Tremulant%03d / Trm%d
    DK_DivisionalCouplerNumberN = 225, // DivisionalCouplerNumber%03d / DivisionalCouplerNumber%03d
    DK_RegDivisionalCouplerN = 226,    // DivisionalCoupler%03d / DivCpl%d
    DK_RegStopN = 227,                 // Stop%1d / Stp%1d
    DK_RegCouplerN = 228,              // Coupler%1d / Cpl%1d

    // Labels
    DK_FreeXPlacement = 229,             // FreeXPlacement / FreeX (unused)
    DK_FreeYPlacement = 230,             // FreeYPlacement / FreeY (unused)
    DK_DispSpanDrawstopColToRight = 231, // DispSpanDrawstopColToRight / Right (unused)
    DK_DispXpos = 232,                   // DispXpos / X
    DK_DispAtTopOfDrawstopCol = 233,     // DispAtTopOfDrawstopCol / Top (unused)
    DK_DispYpos = 234,                   // DispYpos / Y
    DK_BgColor = 235,                    // BgColor / BgColor
    DK_FrColor = 236,                    // FrColor / FrColor
    DK_FillBg = 237,                     // FillBg / FillBg
    DK_FrW = 238,                        // FrW / FrW
    DK_PadW = 239,                       // PadW / PadW
    DK_FX = 240,                         // FX / FX
    DK_FY = 241,                         // FY / FY
    DK_Fname = 242,                      // Fname / Fname

    // Manuals
    DK_NumberOfLogicalKeys = 243,                // NumberOfLogicalKeys / LogKey
    DK_FirstAccessibleKeyLogicalKeyNumber = 244, // FirstAccessibleKeyLogicalKeyNumber / Key0
    DK_FirstAccessibleKeyMIDINoteNumber = 245,   // FirstAccessibleKeyMIDINoteNumber / Note0
    DK_NumberOfAccessibleKeys = 246,             // NumberOfAccessibleKeys / AccKey
    DK_DispKeyColourInverted = 247,              // DispKeyColourInverted / Invert
    DK_DispKeyColourWooden = 248,                // DispKeyColourWooden / Wood
    DK_ManualVolume = 249,                       // ManualVolume / Vol
    DK_OutPort = 250,                            // OutPort / OPort

    // Pistons and push buttons
    DK_ObjectType = 251,         // ObjectType / Type
    DK_ManualNumber = 252,       // ManualNumber / Man
    DK_ObjectNumber = 253,       // ObjectNumber / Obj
    DK_DispButtonRow = 254,      // DispButtonRow / BRow
    DK_DispButtonCol = 255,      // DispButtonCol / BCol
    DK_DispKeyLabelOnLeft = 256, // DispKeyLabelOnLeft / LblLeft
    DK_MIDIKeyNumber = 257,      // MIDIKeyNumber / MidiKey
    DK_MIDIChannelNumber = 258,  // MIDIChannelNumber / MidiCh

    // Stop definitions
    DK_NumberOfLogicalPipes = 259,                 // NumberOfLogicalPipes / NLogPipe
    DK_FirstAccessiblePipeLogicalPipeNumber = 260, // FirstAccessiblePipeLogicalPipeNumber / APipe0
    DK_FirstAccessiblePipeLogicalKeyNumber = 261,  // FirstAccessiblePipeLogicalKeyNumber / AKey0
    DK_NumberOfAccessiblePipes = 262,              // NumberOfAccessiblePipes / NAccPipe
    DK_WindchestGroup = 263,                       // WindchestGroup / Wnd
    DK_Percussive = 264,                           // Percussive / Perc
    DK_StopVolume = 265,                           // StopVolume / Vol
    DK_StopPitch = 266,                            // StopPitch / Pitch
    DK_StopLoadCent = 267,                         // StopLoadCent / LdCent
    DK_ShortRelDir = 268,                          // ShortRelDir / SRelDir
    DK_MidRelDir = 269,                            // MidRelDir / MRelDir
    DK_LongRelDir = 270,                           // LongRelDir / LRelDir
    DK_ShortRelLimit = 271,                        // ShortRelLimit / SRelLim
    DK_MidRelLimit = 272,                          // MidRelLimit / MRelLim
    DK_PipeN = 273,                                // Pipe%03d / Pipe%d
    DK_ShortRelFileN = 274,                        // ShortRelFile%03d / SRelF%d
    DK_MidRelFileN = 275,                          // MidRelFile%03d / MRelF%d
    DK_LongRelFileN = 276,                         // LongRelFile%03d / LRelF%d
    DK_ShortRelLimitN = 277,                       // ShortRelLimit%03d / SRelL%d
    DK_MidRelLimitN = 278,                         // MidRelLimit%03d / MRelL%d
    DK_LoadCentN = 279,                            // LoadCent%03d / LCent%d
    DK_PipeAmpliN = 280,                           // PipeAmpli%03d / Amp%d
    DK_PipeVolumeN = 281,                          // PipeVolume%03d / Vol%d
    DK_PipePanpotN = 282,                          // PipePanpot%03d / Pan%d
    DK_PipePitchN = 283,                           // PipePitch%03d / Pit%d
    DK_PipeHFFN = 284,                             // PipeHFF%03d / HFF%d
    DK_ADSRN = 285,                                // ADSR%d / ADSR%d

    // Tremulants
    DK_Period = 286,            // Period / Period
    DK_StartRate = 287,         // StartRate / Start
    DK_StopRate = 288,          // StopRate / Stop
    DK_AmpModDepth = 289,       // AmpModDepth / Amp
    DK_TuneModDepth = 290,      // TuneModDepth / Tune
    DK_PeriodMidiCtrl = 291,    // PeriodMidiCtrl / PeriodCtrl
    DK_AmpMidiCtrl = 292,       // AmpMidiCtrl / AmpCtrl
    DK_TuneMidiCtrl = 293,      // TuneMidiCtrl / TuneCtrl
    DK_PeriodMidiChannel = 294, // PeriodMidiChannel / PeriodCh
    DK_AmpMidiChannel = 295,    // AmpMidiChannel / AmpCh
    DK_TuneMidiChannel = 296,   // TuneMidiChannel / TuneCh
    DK_PeriodMin = 297,         // PeriodMin / PerMin
    DK_AmpMin = 298,            // AmpMin / AmpMin
    DK_TuneMin = 299,           // TuneMin / TuneMin
    DK_PeriodMax = 300,         // PeriodMax / PerMax
    DK_AmpMax = 301,            // AmpMax / AmpMax
    DK_TuneMax = 302,           // TuneMax / TuneMax
    DK_HCtrl = 303,             // HCtrl / HCtrl
    DK_HOn = 304,               // HOn / HOn
    DK_HOff = 305,              // HOff / HOff

    // Windchest groups, registration-set files and skin images
    DK_Panpot = 306,      // Panpot / Panpot
    DK_FirstManual = 307, // FirstManual / FirstMan
    DK_LastManual = 308,  // LastManual / LastMan
    DK_BtnN = 309,        // Btn%d / Btn%d
    DK_DSN = 310,         // DS%d / DS%d
    DK_DSXN = 311,        // DSX%d / DSX%d
    DK_DSYN = 312,        // DSY%d / DSY%d
};

// 0 selects the long names, 1 the short names. Atomic because the background
// disposition writer sets it on its own thread while the GUI thread reads it.
extern std::atomic<int> DispKeyMode;

// Sets DispKeyMode for the life of the object and puts the previous form back
// on every way out, thrown exceptions included: a writer of one file must not
// leave the switch in its own form for the readers and writers after it.
class DispKeyModeGuard {
public:
    explicit DispKeyModeGuard(int mode) : previous_(DispKeyMode.exchange(mode)) {}
    ~DispKeyModeGuard() { DispKeyMode = previous_; }
    DispKeyModeGuard(const DispKeyModeGuard&) = delete;
    DispKeyModeGuard& operator=(const DispKeyModeGuard&) = delete;

private:
    int previous_;
};

// The text of `row` in the current form; a null entry gives an empty text.
wxString DispKey(int row);

// A pattern row (holding %d, %03d, ...) formatted with `number`.
wxString DispKey(int row, int number);

// A pattern row with two numbers ("Stop%1d%02d"), formatted with both.
wxString DispKey(int row, int first, int second);

// The key of `row` for console layout `layout`: layout 0 has the plain key,
// later layouts append their number.
wxString DispLayoutKey(int row, int layout);

// A pattern row of the form "%s%03d" / "%s%d", formatted with a prefix text and a number.
wxString DispKey(int row, const wxString& prefix, int number);

// The text of `row` in a given form (0 long, 1 short), whatever the switch says.
wxString DispKeyIn(int mode, int row);
