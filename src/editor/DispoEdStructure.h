#pragma once
// The editor's "&Add" and "&Delete" on manuals, stops, couplers, windchest
// groups, tremulants and enclosures. Each answers true only when the organ
// changed; an add then has set the editor's re-selection pair to the new
// object. Refusals and questions go through the rules of DispoEdRules.h.
#include <cstdint>

class DispoEd;
class DispoItemData;
class OrgStop;
struct DispoEdTables;

bool AddManual(DispoEd& editor, const DispoItemData& item);
bool DeleteManual(DispoEd& editor, const DispoItemData& item);
bool AddStop(DispoEd& editor, const DispoItemData& item);
bool DeleteStop(DispoEd& editor, const DispoItemData& item);
bool AddCoupler(DispoEd& editor, const DispoItemData& item);
bool DeleteCoupler(DispoEd& editor, const DispoItemData& item);
bool AddWindchest(DispoEd& editor, const DispoItemData& item);
bool DeleteWindchest(DispoEd& editor, const DispoItemData& item);
bool AddTremulant(DispoEd& editor, const DispoItemData& item);
bool DeleteTremulant(DispoEd& editor, const DispoItemData& item);
bool AddEnclosure(DispoEd& editor, const DispoItemData& item);
bool DeleteEnclosure(DispoEd& editor, const DispoItemData& item);

// Puts the operations above into the tables' add and remove slots of the
// folders and objects of their kinds.
void InstallStructureEdits(DispoEdTables& tables);

// Rebuilds one pipe's sample with its current load-time values (tuning,
// amplitude, the engine's stereo and the sample settings) and puts it into
// the organ's sample table. False when no sample was built: the loader's
// error has been shown and the old sample stays.
bool ReloadPipeSample(OrgStop* stop, int pipe);
