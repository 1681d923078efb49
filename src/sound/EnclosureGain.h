#pragma once
// The volume an enclosure lets through, as the block renderer applies it to
// the windchest groups that sit in it: the minimum level when closed, full
// volume when open, and a straight line between.
class OrgEnclosure;

// minimumLevel + (100 - minimumLevel) * position / 127, in percent; the
// position and the level are clamped to 0..127 and 0..100 first.
float EnclosureGainPercent(int minimumLevel, int position);
// The same as a factor 0..1 for the enclosure's current position.
float EnclosureGain(const OrgEnclosure& enclosure);
