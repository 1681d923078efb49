#pragma once
// The editor's "&Add" and "&Delete" on manuals, stops, couplers, windchest
// groups, tremulants and enclosures. Each answers true only when the organ
// changed; an add then has set the editor's re-selection pair to the new
// object. Refusals and questions go through the rules of DispoEdRules.h.
#include <cstdint>

class DispoEd;
class DispoItemData;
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
