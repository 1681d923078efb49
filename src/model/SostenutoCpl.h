#pragma once
// The sostenuto coupler: holds the keys that were down when it was drawn.
#include "model/OrgDrawstop.h"

class SostenutoCpl : public OrgDrawstop {
public:
    SostenutoCpl() = default;
    SostenutoCpl(const SostenutoCpl& other) = default;
    SostenutoCpl& operator=(const SostenutoCpl& other) = default;
    ~SostenutoCpl() override;

    // Shown when displayed, wherever it stands.
    bool IsVisible() const override;
    // The drawstop's state: no collective acts on it.
    bool IsOn() const override;
};
