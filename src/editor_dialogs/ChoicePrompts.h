#pragma once
// The editor's prompts for values chosen from the organ's own lists instead
// of typed: a MIDI input, a stop's windchest, a coupler's destination, the
// sostenuto's manual (one choice each), and the tremulants and enclosures of
// a windchest, the tremulants of a manual and a drawstop's links (sets).
// Each opens its dialog over the editor for the selected row and answers
// true when the user confirmed a change that stands.
//
// A single choice is written by the preview callback at each change of the
// selection, so held keys follow a coupler's new destination at once; the
// dialog's last report on going keeps the confirmed line or puts the old one
// back. A set is written by its prompt after OK, once its limits are met.
class DispoEd;
class DispoItemData;
struct DispoEdTables;
struct DispoRowData;

bool PromptMidiInput(DispoEd& editor, DispoRowData& row, const DispoItemData& item);
// Asks about the `.pipes` cache after OK; declined, the stop keeps its
// windchest and the prompt answers false.
bool PromptWindchest(DispoEd& editor, DispoRowData& row, const DispoItemData& item);
bool PromptDestinationManual(DispoEd& editor, DispoRowData& row, const DispoItemData& item);
bool PromptSostenutoManual(DispoEd& editor, DispoRowData& row, const DispoItemData& item);

// At most 6 members for a windchest; more are refused and nothing changes.
bool PromptWindchestTremulants(DispoEd& editor, DispoRowData& row, const DispoItemData& item);
bool PromptWindchestEnclosures(DispoEd& editor, DispoRowData& row, const DispoItemData& item);
bool PromptManualTremulants(DispoEd& editor, DispoRowData& row, const DispoItemData& item);
// Stops link to stops of their manual, couplers to the disposition's couplers
// of their manual, tremulants to tremulants; other drawstops have no links.
bool PromptLinks(DispoEd& editor, DispoRowData& row, const DispoItemData& item);

// Puts the eight prompts into the editor's table of edit kinds.
void InstallChoicePrompts(DispoEdTables& tables);
