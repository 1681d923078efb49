#pragma once
// The editor's prompts that place and wire controls (by edit kind): a
// drawstop's or push button's cell (DrawstopPosition, ButtonPosition), a
// drawstop's crescendo steps (CrescendoSteps), a coupler's key range
// (CouplerKeys), a tremulant's settings (TremulantSettings), a piston's source
// (PistonSource), a label's position and fixed size (LabelPosition,
// LabelSize) and the caption offsets of the drawstop pictures
// (PictureCaption1..4).
struct DispoEdTables;

void InstallPlacementPrompts(DispoEdTables& tables);
