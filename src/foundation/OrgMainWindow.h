#pragma once
// The application's main window, which parents the dialogs that the engine
// opens. The GUI installs the finder at start-up; a program without windows
// (a tool, the engine's own tests) has none.
class wxWindow;

// The application's top window, or null.
wxWindow* FindMainWindow();

using OrgMainWindowFinder = wxWindow* (*)();
// Installs the finder (kept across ResetGlobalState()); null: no main window.
// Answers the finder of before.
OrgMainWindowFinder SetMainWindowFinder(OrgMainWindowFinder finder);
