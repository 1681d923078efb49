#pragma once
// The console pictures every organ starts with: 28 push-button images
// (14 unlit/lit pairs, 32 x 32), 13 name plates (ten of 78 x 22, three of
// 80 x 25), 60 drawstop faces (15 styles, each with two pictures, each off
// and on) with their dimmed copies and caption offsets, and the two faces of
// the small drawstop cells (50 x 69) with theirs. A disposition's own "Img"
// pictures replace some of them later in the load.
class OrgFile;

// Fills the organ's image tables with the built-in pictures and sets every
// drawstop face's caption offset to its default.
void FillBuiltInImages(OrgFile& organ);

