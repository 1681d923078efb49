#pragma once
// The editor's add and delete operations for the registration side of the
// console (generals, fix generals, the general-clear and main-registration
// generals, divisionals, pistons, collectives, labels), for the console
// layouts and the three single drawstops (registration locker, sostenuto
// coupler, crescendo inhibitor), and every "&Up"/"D&own" move of the tree.
// Each answers true when it changed the organ; the editor's dispatchers then
// rebuild the console and the tree and arm the auto-save. The adds set the
// editor's re-selection pair to the new object.
class DispoEd;
class DispoItemData;
struct DispoEdTables;

// Generals, fix generals, special generals, divisionals (DispoEdGenerals.cpp).
bool AddGeneral(DispoEd& editor, const DispoItemData& item);
bool DeleteGeneral(const DispoItemData& item);
bool AddFixGeneral(DispoEd& editor, const DispoItemData& item);
bool DeleteFixGeneral(const DispoItemData& item);
bool AddSpecialGeneral(DispoEd& editor, const DispoItemData& item);
bool DeleteSpecialGeneral(const DispoItemData& item);
bool AddDivisional(DispoEd& editor, const DispoItemData& item);
bool DeleteDivisional(const DispoItemData& item);
void InstallGeneralOperations(DispoEdTables& tables);

// Pistons, collectives, labels (DispoEdPistons.cpp).
bool AddPiston(DispoEd& editor, const DispoItemData& item);
bool DeletePiston(const DispoItemData& item);
bool AddCollective(DispoEd& editor, const DispoItemData& item);
bool DeleteCollective(const DispoItemData& item);
bool AddLabel(DispoEd& editor, const DispoItemData& item);
bool DeleteLabel(const DispoItemData& item);
void InstallPistonOperations(DispoEdTables& tables);

// Layouts and single drawstops (DispoEdLayouts.cpp).
bool AddLayout(DispoEd& editor, const DispoItemData& item);
bool DeleteLayout(const DispoItemData& item);
bool AddRegLocker(DispoEd& editor, const DispoItemData& item);
bool DeleteRegLocker(const DispoItemData& item);
bool AddSostenuto(DispoEd& editor, const DispoItemData& item);
bool DeleteSostenuto(const DispoItemData& item);
bool AddCrescInhibitor(DispoEd& editor, const DispoItemData& item);
bool DeleteCrescInhibitor(const DispoItemData& item);
void InstallLayoutOperations(DispoEdTables& tables);

// Moves: the object of `item` (at index `from` of its list) goes to index
// `to` (DispoEdMoves.cpp).
bool MoveGeneral(const DispoItemData& item, int from, int to);
bool MoveFixGeneral(const DispoItemData& item, int from, int to);
bool MoveDivisional(const DispoItemData& item, int from, int to);
bool MovePiston(const DispoItemData& item, int from, int to);
bool MoveLabel(const DispoItemData& item, int from, int to);
bool MoveTremulant(const DispoItemData& item, int from, int to);
bool MoveEnclosure(const DispoItemData& item, int from, int to);
bool MoveCoupler(DispoEd& editor, const DispoItemData& item, int from, int to);
bool MoveWindchest(DispoEd& editor, const DispoItemData& item, int from, int to);
bool MoveStop(DispoEd& editor, const DispoItemData& item, int from, int to);
bool MoveManual(DispoEd& editor, const DispoItemData& item, int from, int to);
bool MoveLayout(const DispoItemData& item, int from, int to);
void InstallMoveOperations(DispoEdTables& tables);
