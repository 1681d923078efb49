#pragma once
// The editor's prompts that place and wire controls: a drawstop's or push
// button's cell (kinds 33, 34), a drawstop's crescendo steps (35), a
// coupler's key range (44), a tremulant's settings (48), a piston's source
// (51), a label's position and fixed size (57, 58) and the caption offsets of
// the drawstop pictures (77..80).
struct DispoEdTables;

void InstallPlacementPrompts(DispoEdTables& tables);
