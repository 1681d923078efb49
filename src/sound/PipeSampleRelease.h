#pragma once
// Sample blocks (PipeSample) are built by the loaders on the C heap and owned
// by the organ model's sample table; this is their one release.
struct PipeSample;

// Frees a block built by the sample loaders; null is allowed.
void ReleasePipeSample(PipeSample* block);
