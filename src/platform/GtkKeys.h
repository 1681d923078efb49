#pragma once
// GTK opens the menu bar on F10; the console plays F10 as a note. Clearing
// the GTK setting "gtk-menu-bar-accel" frees the key for the whole program.
// Nothing happens outside GTK.
void FreeFunctionKeysFromMenuBar();
// Copies the setting's current text into `text`; false without GTK.
bool ReadMenuBarAccel(char* text, int size);
