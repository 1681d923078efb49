/*
 * Holds the fixed vocabulary of section and key texts as one array of rows, each a pair of long
 * text (column 0) and short text (column 1), followed by one row of two null pointers. The row
 * number is how the rest of the code names a key: each DispKeyRow enumerator carries the same
 * number as the trailing comment on its row here. RawKey reads column 0 when the mode is 0 and
 * column 1 for any other mode, and gives an empty text for a null entry or an out-of-range row.
 * Texts holding %s or %d conversions are patterns that FormatKey fills from the prefix and numbers
 * a caller passes.
 */
#include "foundation/DispKeyTable.h"

// Rows are initialised in order, so each row's position must agree with its enumerator and with
// DispKeyCount; inserting or removing a row shifts every later key. Texts may repeat across rows
// (rows 7 and 205 are both Stop/Stp, and Vol is in rows 64, 249 and 265) because lookup is by row,
// not by text. The two columns of a pattern may pad differently: row 127 with 5 gives Stop005 long
// and Stp5 short, while row 219 with 1 and 7 gives Stop107 and Stp107. Each pattern takes as many
// numbers as the DispKey overload it is called through.
const wchar_t* const DispKeyTable[DispKeyCount + 1][2] = {
    // Section names and section-name prefixes
    {L"Organ", L"Main"},               // 0
    {L"Coupler", L"Cpl"},              // 1
    {L"DivisionalCoupler", L"DivCpl"}, // 2
    {L"Divisional", L"Div"},           // 3
    {L"General", L"Gen"},              // 4
    {L"FixGen", L"Fix"},               // 5
    {L"ReversiblePiston", L"Pis"},     // 6
    {L"Stop", L"Stp"},                 // 7
    {L"Tremulant", L"Trm"},            // 8
    {L"Locker", L"Locker"},            // 9
    {L"Sost", L"Sost"},                // 10
    {L"Skins", L"Skins"},              // 11
    {L"CollAdd", L"CollAdd"},          // 12
    {L"CollSub", L"CollSub"},          // 13
    {L"Img", L"Img"},                  // 14
    {L"CrInhib", L"CrInhib"},          // 15

    // Main section: descriptive texts and combination options
    {L"ChurchName", L"ChurchName"},                              // 16
    {L"ChurchAddress", L"ChurchAdr"},                            // 17
    {L"OrganBuilder", L"OrgBld"},                                // 18
    {L"OrganBuildDate", L"OrgBldDate"},                          // 19
    {L"OrganComments", L"Comments"},                             // 20
    {L"RecordingDetails", L"RecDet"},                            // 21
    {L"InfoFilename", L"InfoFn"},                                // 22
    {L"HasPedals", L"Ped"},                                      // 23
    {L"AmplitudeLevel", L"Amp"},                                 // 24
    {L"DivisionalsStoreIntermanualCouplers", L"DivInter"},       // 25
    {L"DivisionalsStoreIntramanualCouplers", L"DivIntra"},       // 26
    {L"DivisionalsStoreTremulants", L"DivTrem"},                 // 27
    {L"GeneralsStoreDivisionalCouplers", L"GenDivCpl"},          // 28
    {L"CombinationsStoreNonDisplayedDrawstops", L"CombNonDisp"}, // 29

    // Main section: console geometry, images and fonts
    {L"DispScreenSizeHoriz", L"W"},                             // 30
    {L"DispScreenSizeVert", L"H"},                              // 31
    {L"DispDrawstopBackgroundImageNum", L"StopBg"},             // 32
    {L"DispConsoleBackgroundImageNum", L"ConsoleBg"},           // 33
    {L"DispKeyHorizBackgroundImageNum", L"KeyHBg"},             // 34
    {L"DispKeyVertBackgroundImageNum", L"KeyVBg"},              // 35
    {L"DispDrawstopInsetBackgroundImageNum", L"StopInsetBg"},   // 36
    {L"DispControlLabelFont", L"CtrlFont"},                     // 37
    {L"DispShortcutKeyLabelFont", L"KbdFont"},                  // 38
    {L"DispShortcutKeyLabelColour", L"KbdColor"},               // 39
    {L"DispGroupLabelFont", L"LblFont"},                        // 40
    {L"DispDrawstopCols", L"DSCols"},                           // 41
    {L"DispDrawstopRows", L"DSRows"},                           // 42
    {L"DispDrawstopColsOffset", L"DSColOfs"},                   // 43
    {L"DispDrawstopOuterColOffsetUp", L"DSOutUp"},              // 44
    {L"DispPairDrawstopCols", L"DSPair"},                       // 45
    {L"DispExtraDrawstopRows", L"DSXRows"},                     // 46
    {L"DispExtraDrawstopCols", L"DSXCols"},                     // 47
    {L"DispButtonCols", L"BtnCols"},                            // 48
    {L"DispExtraButtonRows", L"BtnXRows"},                      // 49
    {L"DispExtraPedalButtonRow", L"PedXRow"},                   // 50
    {L"DispExtraPedalButtonRowOffset", L"PedXOfs"},             // 51
    {L"DispExtraPedalButtonRowOffsetRight", L"PedXOfsR"},       // 52
    {L"DispButtonsAboveManuals", L"BtnAbove"},                  // 53
    {L"DispTrimAboveManuals", L"TrimAboveMan"},                 // 54
    {L"DispTrimBelowManuals", L"TrimBelowMan"},                 // 55
    {L"DispTrimAboveExtraRows", L"TrimAboveXRows"},             // 56
    {L"DispExtraDrawstopRowsAboveExtraButtonRows", L"DSOnBtn"}, // 57
    {L"DispManualsVCentered", L"ManVCenter"},                   // 58
    {L"DispButtonStyle", L"BtnStyle"},                          // 59

    // Main section: organ options, windows, layouts, bass and discant couplers
    {L"HasGeneralClear", L"HasGC"},  // 60
    {L"HasGeneralMain", L"HasGM"},   // 61
    {L"HasLocker", L"HasLocker"},    // 62
    {L"HideRelease", L"HideRel"},    // 63
    {L"Volume", L"Vol"},             // 64
    {L"VolumeAdjust", L"VolAdj"},    // 65
    {L"PanelMode", L"PanelMode"},    // 66
    {L"WndMaximized", L"WndMax"},    // 67
    {L"MainWndX", L"MainWndX"},      // 68
    {L"MainWndY", L"MainWndY"},      // 69
    {L"LeftWndX", L"LWndX"},         // 70
    {L"LeftWndY", L"LWndY"},         // 71
    {L"CenterWndX", L"CWndX"},       // 72
    {L"CenterWndY", L"CWndY"},       // 73
    {L"RightWndX", L"RWndX"},        // 74
    {L"RightWndY", L"RWndY"},        // 75
    {L"HideEnclosure", L"HideEnc"},  // 76
    {L"HideManuals", L"HideMan"},    // 77
    {L"TuneSystem", L"TuneSys"},     // 78
    {L"General000", L"GenGC"},       // 79
    {L"General999", L"GenGM"},       // 80
    {L"Coupler898", L"CplBASS"},     // 81
    {L"Coupler899", L"CplDISC"},     // 82
    {L"DrawSmallDS", L"SmallDS"},    // 83
    {L"NoCPanel", L"NoCPanel"},      // 84
    {L"NoIMB", L"NoIMB"},            // 85
    {L"SkinLock", L"SkinLock"},      // 86
    {L"NLay", L"NLay"},              // 87
    {L"CurrLay", L"CurrLay"},        // 88
    {L"Lay%d", L"Lay%d"},            // 89
    {L"NImg", L"NImg"},              // 90
    {L"NoDS32", L"NoDS32"},          // 91
    {L"BassCoupler", L"BassCpl"},    // 92
    {L"DiscantCoupler", L"DiscCpl"}, // 93

    // Panel window geometry and the common visibility key
    {L"X", L"X"},            // 94
    {L"Y", L"Y"},            // 95
    {L"W", L"W"},            // 96
    {L"H", L"H"},            // 97
    {L"X%d", L"X%d"},        // 98
    {L"Y%d", L"Y%d"},        // 99
    {L"W%d", L"W%d"},        // 100
    {L"H%d", L"H%d"},        // 101
    {L"Displayed", L"Show"}, // 102

    // Object counts
    {L"NumberOfManuals", L"NMan"},               // 103
    {L"NumberOfEnclosures", L"NEnc"},            // 104
    {L"NumberOfTremulants", L"NTrm"},            // 105
    {L"NumberOfWindchestGroups", L"NWnd"},       // 106
    {L"NumberOfReversiblePistons", L"NPis"},     // 107
    {L"NumberOfLabels", L"NLbl"},                // 108
    {L"NumberOfGenerals", L"NGen"},              // 109
    {L"NumberOfDivisionalCouplers", L"NDivCpl"}, // 110
    {L"NumberOfFixGenerals", L"NFix"},           // 111
    {L"NumberOfStops", L"NStp"},                 // 112
    {L"NumberOfCouplers", L"NCpl"},              // 113
    {L"NumberOfDivisionals", L"NDiv"},           // 114

    // Numbered section names and references
    {L"%s%03d", L"%s%d"},                    // 115
    {L"Manual%03d", L"Man%d"},               // 116
    {L"Enclosure%03d", L"Enc%d"},            // 117
    {L"WindchestGroup%03d", L"Wnd%d"},       // 118
    {L"Tremulant%03d", L"Trm%d"},            // 119
    {L"ReversiblePiston%03d", L"Pis%d"},     // 120
    {L"Label%03d", L"Lbl%d"},                // 121
    {L"General%03d", L"Gen%d"},              // 122
    {L"FixGen%03d", L"Fix%d"},               // 123
    {L"Divisional%03d", L"Div%d"},           // 124
    {L"DivisionalCoupler%03d", L"DivCpl%d"}, // 125
    {L"Coupler%03d", L"Cpl%d"},              // 126
    {L"Stop%03d", L"Stp%d"},                 // 127

    // Drawstop and MIDI keys of console controls
    {L"DisplayInInvertedState", L"Invert"},       // 128
    {L"DispImageNum", L"Img"},                    // 129
    {L"StopControlMIDIKeyNumber", L"Midi1"},      // 130
    {L"StopControlMIDIKeyNumber2", L"Midi2"},     // 131
    {L"StopControlMIDIChannelNumber", L"MidiCh"}, // 132
    {L"StopControlMIDIType", L"MidiType"},        // 133
    {L"MIDIFeedback", L"MidiFB"},                 // 134
    {L"MIDIInvert", L"MidiInv"},                  // 135
    {L"StopControlHide", L"Hide"},                // 136
    {L"DispButtonStyle", L"Style"},               // 137
    {L"MIDIInputNumber", L"MidiIn"},              // 138
    {L"MIDIProgramChangeNumber", L"MidiPC"},      // 139

    // Collectives and panel-list visibility
    {L"NCollAdd", L"NCollAdd"},   // 140
    {L"NCollSub", L"NCollSub"},   // 141
    {L"CollAdd%d", L"CollAdd%d"}, // 142
    {L"CollSub%d", L"CollSub%d"}, // 143
    {L"Name%d", L"Name%d"},       // 144
    {L"Hide%d", L"Hide%d"},       // 145
    {L"MHid%d", L"MHid%d"},       // 146

    // Bitmap panels and skins
    {L"NPanels", L"NPanels"},         // 147
    {L"Panel%d", L"Panel%d"},         // 148
    {L"NObj", L"NObj"},               // 149
    {L"NBmp%d", L"NBmp%d"},           // 150
    {L"Obj%dFile%d", L"Obj%dFile%d"}, // 151
    {L"Obj%dX%d", L"Obj%dX%d"},       // 152
    {L"Obj%dY%d", L"Obj%dY%d"},       // 153
    {L"Ctrl%d", L"Ctrl%d"},           // 154
    {L"BgFile", L"BgFile"},           // 155
    {L"NKey%d", L"NKey%d"},           // 156
    {L"Man%dFoff%d", L"Man%dFoff%d"}, // 157
    {L"Man%dFon%d", L"Man%dFon%d"},   // 158
    {L"Man%dXoff%d", L"Man%dXoff%d"}, // 159
    {L"Man%dXon%d", L"Man%dXon%d"},   // 160
    {L"Man%dYoff%d", L"Man%dYoff%d"}, // 161
    {L"Man%dYon%d", L"Man%dYon%d"},   // 162
    {L"Capt%d", L"Capt%d"},           // 163
    {L"Capt%dX%d", L"Capt%dX%d"},     // 164
    {L"Capt%dY%d", L"Capt%dY%d"},     // 165
    {L"3D%dX%d", L"3D%dX%d"},         // 166
    {L"3D%dY%d", L"3D%dY%d"},         // 167
    {L"3D%dZ%d", L"3D%dZ%d"},         // 168
    {L"3D%dP%d", L"3D%dP%d"},         // 169
    {L"NSkin", L"NSkin"},             // 170
    {L"Clk%dX%d", L"Clk%dX%d"},       // 171
    {L"Clk%dY%d", L"Clk%dY%d"},       // 172
    {L"Clk%dW%d", L"Clk%dW%d"},       // 173
    {L"Clk%dH%d", L"Clk%dH%d"},       // 174

    // Named load sets (section LoadSets)
    {L"NSets", L"NSets"},   // 175
    {L"Act", L"Act"},       // 176
    {L"Name%d", L"Name%d"}, // 177
    {L"Data%d", L"Data%d"}, // 178
    {L"AdHoc", L"AdHoc"},   // 179

    // Keys common to displayed controls and their text style
    {L"Name", L"Name"},                    // 180
    {L"ShortcutKey", L"Kbd"},              // 181
    {L"DispLabelColour", L"TxtColor"},     // 182
    {L"DispLabelFontName", L"Font"},       // 183
    {L"DispLabelFontSize", L"FontSize"},   // 184
    {L"DispLabelFontXSize", L"FontXSize"}, // 185
    {L"DispLabelBold", L"Bold"},           // 186
    {L"DispLabelItalic", L"Ital"},         // 187
    {L"DispLabelGraved", L"Graved"},       // 188
    {L"DispLabelYSpacing", L"FontYSp"},    // 189
    {L"DispLabelUnderline", L"UL"},        // 190

    // Couplers, sostenuto and divisional couplers
    {L"SourceManual", L"SMan"},                                         // 191
    {L"UnisonOff", L"UOff"},                                            // 192
    {L"DestinationManual", L"DMan"},                                    // 193
    {L"DestinationKeyshift", L"Shift"},                                 // 194
    {L"CoupleToSubsequentUnisonIntermanualCouplers", L"NextUni"},       // 195
    {L"CoupleToSubsequentUpwardIntermanualCouplers", L"NextUpInter"},   // 196
    {L"CoupleToSubsequentDownwardIntermanualCouplers", L"NextDnInter"}, // 197
    {L"CoupleToSubsequentUpwardIntramanualCouplers", L"NextUpIntra"},   // 198
    {L"CoupleToSubsequentDownwardIntramanualCouplers", L"NextDnIntra"}, // 199
    {L"FirstKey", L"FKey"},                                             // 200
    {L"LastKey", L"LKey"},                                              // 201
    {L"Man", L"Man"},                                                   // 202
    {L"BiDirectionalCoupling", L"BiDir"},                               // 203

    // Registrations, drawstop layout and crescendo
    {L"TremNum%03d", L"TrmNum%d"},                                    // 204
    {L"Stop", L"Stp"},                                                // 205
    {L"Coupler", L"Cpl"},                                             // 206
    {L"Tremulant", L"Trm"},                                           // 207
    {L"DivCpl", L"DCpl"},                                             // 208
    {L"DispDrawstopRow", L"DSRow"},                                   // 209
    {L"DispDrawstopCol", L"DSCol"},                                   // 210
    {L"CrescBits", L"CrBits"},                                        // 211
    {L"CrescBit%02d", L"CrBit%d"},                                    // 212
    {L"NLinks", L"NLinks"},                                           // 213
    {L"Link%03d", L"Lnk%d"},                                          // 214
    {L"AmpMinimumLevel", L"AmpMin"},                                  // 215
    {L"UnlockStr", L"UlStr"},                                         // 216
    {L"StopManual%03d", L"StpMan%d"},                                 // 217
    {L"StopNumber%03d", L"StopNumber%03d"},                           // 218
    {L"Stop%1d%02d", L"Stp%1d%02d"},                                  // 219
    {L"CouplerManual%03d", L"CplMan%d"},                              // 220
    {L"CouplerNumber%03d", L"CouplerNumber%03d"},                     // 221
    {L"Coupler%1d%02d", L"Cpl%1d%02d"},                               // 222
    {L"TremulantNumber%03d", L"TremulantNumber%03d"},                 // 223
    {L"Tremulant%03d", L"Trm%d"},                                     // 224
    {L"DivisionalCouplerNumber%03d", L"DivisionalCouplerNumber%03d"}, // 225
    {L"DivisionalCoupler%03d", L"DivCpl%d"},                          // 226
    {L"Stop%1d", L"Stp%1d"},                                          // 227
    {L"Coupler%1d", L"Cpl%1d"},                                       // 228

    // Labels
    {L"FreeXPlacement", L"FreeX"},             // 229
    {L"FreeYPlacement", L"FreeY"},             // 230
    {L"DispSpanDrawstopColToRight", L"Right"}, // 231
    {L"DispXpos", L"X"},                       // 232
    {L"DispAtTopOfDrawstopCol", L"Top"},       // 233
    {L"DispYpos", L"Y"},                       // 234
    {L"BgColor", L"BgColor"},                  // 235
    {L"FrColor", L"FrColor"},                  // 236
    {L"FillBg", L"FillBg"},                    // 237
    {L"FrW", L"FrW"},                          // 238
    {L"PadW", L"PadW"},                        // 239
    {L"FX", L"FX"},                            // 240
    {L"FY", L"FY"},                            // 241
    {L"Fname", L"Fname"},                      // 242

    // Manuals
    {L"NumberOfLogicalKeys", L"LogKey"},              // 243
    {L"FirstAccessibleKeyLogicalKeyNumber", L"Key0"}, // 244
    {L"FirstAccessibleKeyMIDINoteNumber", L"Note0"},  // 245
    {L"NumberOfAccessibleKeys", L"AccKey"},           // 246
    {L"DispKeyColourInverted", L"Invert"},            // 247
    {L"DispKeyColourWooden", L"Wood"},                // 248
    {L"ManualVolume", L"Vol"},                        // 249
    {L"OutPort", L"OPort"},                           // 250

    // Pistons and push buttons
    {L"ObjectType", L"Type"},            // 251
    {L"ManualNumber", L"Man"},           // 252
    {L"ObjectNumber", L"Obj"},           // 253
    {L"DispButtonRow", L"BRow"},         // 254
    {L"DispButtonCol", L"BCol"},         // 255
    {L"DispKeyLabelOnLeft", L"LblLeft"}, // 256
    {L"MIDIKeyNumber", L"MidiKey"},      // 257
    {L"MIDIChannelNumber", L"MidiCh"},   // 258

    // Stop definitions
    {L"NumberOfLogicalPipes", L"NLogPipe"},               // 259
    {L"FirstAccessiblePipeLogicalPipeNumber", L"APipe0"}, // 260
    {L"FirstAccessiblePipeLogicalKeyNumber", L"AKey0"},   // 261
    {L"NumberOfAccessiblePipes", L"NAccPipe"},            // 262
    {L"WindchestGroup", L"Wnd"},                          // 263
    {L"Percussive", L"Perc"},                             // 264
    {L"StopVolume", L"Vol"},                              // 265
    {L"StopPitch", L"Pitch"},                             // 266
    {L"StopLoadCent", L"LdCent"},                         // 267
    {L"ShortRelDir", L"SRelDir"},                         // 268
    {L"MidRelDir", L"MRelDir"},                           // 269
    {L"LongRelDir", L"LRelDir"},                          // 270
    {L"ShortRelLimit", L"SRelLim"},                       // 271
    {L"MidRelLimit", L"MRelLim"},                         // 272
    {L"Pipe%03d", L"Pipe%d"},                             // 273
    {L"ShortRelFile%03d", L"SRelF%d"},                    // 274
    {L"MidRelFile%03d", L"MRelF%d"},                      // 275
    {L"LongRelFile%03d", L"LRelF%d"},                     // 276
    {L"ShortRelLimit%03d", L"SRelL%d"},                   // 277
    {L"MidRelLimit%03d", L"MRelL%d"},                     // 278
    {L"LoadCent%03d", L"LCent%d"},                        // 279
    {L"PipeAmpli%03d", L"Amp%d"},                         // 280
    {L"PipeVolume%03d", L"Vol%d"},                        // 281
    {L"PipePanpot%03d", L"Pan%d"},                        // 282
    {L"PipePitch%03d", L"Pit%d"},                         // 283
    {L"PipeHFF%03d", L"HFF%d"},                           // 284
    {L"ADSR%d", L"ADSR%d"},                               // 285

    // Tremulants
    {L"Period", L"Period"},              // 286
    {L"StartRate", L"Start"},            // 287
    {L"StopRate", L"Stop"},              // 288
    {L"AmpModDepth", L"Amp"},            // 289
    {L"TuneModDepth", L"Tune"},          // 290
    {L"PeriodMidiCtrl", L"PeriodCtrl"},  // 291
    {L"AmpMidiCtrl", L"AmpCtrl"},        // 292
    {L"TuneMidiCtrl", L"TuneCtrl"},      // 293
    {L"PeriodMidiChannel", L"PeriodCh"}, // 294
    {L"AmpMidiChannel", L"AmpCh"},       // 295
    {L"TuneMidiChannel", L"TuneCh"},     // 296
    {L"PeriodMin", L"PerMin"},           // 297
    {L"AmpMin", L"AmpMin"},              // 298
    {L"TuneMin", L"TuneMin"},            // 299
    {L"PeriodMax", L"PerMax"},           // 300
    {L"AmpMax", L"AmpMax"},              // 301
    {L"TuneMax", L"TuneMax"},            // 302
    {L"HCtrl", L"HCtrl"},                // 303
    {L"HOn", L"HOn"},                    // 304
    {L"HOff", L"HOff"},                  // 305

    // Windchest groups, registration-set files and skin images
    {L"Panpot", L"Panpot"},        // 306
    {L"FirstManual", L"FirstMan"}, // 307
    {L"LastManual", L"LastMan"},   // 308
    {L"Btn%d", L"Btn%d"},          // 309
    {L"DS%d", L"DS%d"},            // 310
    {L"DSX%d", L"DSX%d"},          // 311
    {L"DSY%d", L"DSY%d"},          // 312

    {nullptr, nullptr},
};
