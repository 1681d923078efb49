#pragma once
// The console's displays over MIDI Control Change: a two-line, 20-character
// LCD (crescendo step with a bar, Setzer number, start-up banner) and up to
// four seven-segment drivers showing two two-digit values each (crescendo
// step or an enclosure position) or a three-digit Setzer number.
//
// Controllers: 83 starts line 1 (0) or 2 (64); 80 sends a character 0..127,
// 81 one of 128..255 less 128; 84/85 the Setzer number's high and low seven
// bits; 9 selects a seven-segment digit address, 41 sets its segments.
//
// GUI thread only. Each display remembers what it last showed and sends
// nothing for the same value again.

// Segments of the digits 0..9 (bit 0 = top segment a .. bit 6 = middle g).
extern const unsigned char SevenSegDigitPatterns[10];

// The start-up banner on both lines.
void LcdShowBanner();
// Both displays to their start state: step 00, Setzer 000, every digit 0.
void LcdReset();
// The crescendo step 0..32.
void LcdShowCrescendo(int step);
// The position 0..127 of the enclosures on MIDI input index + 1 (index 0..5;
// any other index is ignored).
void LcdShowEnclosure(int index, int value);
// The Setzer combination number.
void LcdShowSetzerNumber(int number);
