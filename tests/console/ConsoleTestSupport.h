/*
 * Builds an organ in memory for the console tests and makes it the global theOrgan for as long as
 * the ConsoleOrgan lives. The constructor sets a 1263 x 855 screen, an 8 x 5 drawstop grid and 10
 * button columns, with FirstManual 1 above LastManual 0 so the organ starts with no manuals.
 * AddManual and the Add, Set and Shown helpers then put keyboards and controls straight into the
 * organ's own lists, each one marked displayed and named. The two operators hand tests the OrgFile
 * itself, which the geometry and window code under test take.
 */
#pragma once
// A hand-built organ for the console tests: screen size, grid sizes, keyboards
// and as many controls of each kind as a test asks for, all displayed. The
// organ is the loaded one (theOrgan) for the fixture's life.
#include "combination/OrgPiston.h"
#include "combination/OrgRegSet.h"
#include "files/OrgFile.h"
#include "model/OrgCoupler.h"
#include "model/OrgCrescInhib.h"
#include "model/OrgDivisionalCoupler.h"
#include "model/OrgEnclosure.h"
#include "model/OrgLabel.h"
#include "model/OrgLocker.h"
#include "model/OrgStop.h"
#include "model/OrgTremulant.h"
#include "model/SostenutoCpl.h"

#include <memory>

namespace console_test {

class ConsoleOrgan {
public:
    ConsoleOrgan(int width = 1263, int height = 855)
        : organ(std::make_unique<OrgFile>())
    {
        theOrgan = organ.get();
        organ->DispScreenSizeHoriz = static_cast<int16_t>(width);
        organ->DispScreenSizeVert = static_cast<int16_t>(height);
        organ->DispDrawstopCols = 8;
        organ->DispDrawstopRows = 5;
        organ->DispButtonCols = 10;
        organ->FirstManual = 1;
        organ->LastManual = 0;
    }
    // Clears theOrgan only while it still points at this organ, so destroying an older
    // ConsoleOrgan after a newer one was built leaves the newer one registered.
    ~ConsoleOrgan()
    {
        if (theOrgan == organ.get())
            theOrgan = nullptr;
    }

    OrgFile& operator*() { return *organ; }
    OrgFile* operator->() { return organ.get(); }

    // Manual `index` (0 the pedal) with `keys` keys from `firstNote`.
    OrgManual& AddManual(int index, int firstNote = 36, int keys = 61)
    {
        // Manuals is indexed directly, so adding the same index twice reconfigures that manual
        // rather than adding another; accessible and logical key counts are set equal.
        OrgManual& m = organ->Manuals[index];
        m.displayed = true;
        m.manualIndex = static_cast<int16_t>(index);
        m.firstMidiNote = static_cast<int16_t>(firstNote);
        m.accessibleKeyCount = static_cast<int16_t>(keys);
        m.logicalKeyCount = static_cast<int16_t>(keys);
        // Only the pedal (index 0) lowers FirstManual; LastManual follows the highest index added,
        // so AddManual(2) then AddManual(1) leaves it at 2.
        if (index == 0)
            organ->FirstManual = 0;
        if (index > organ->LastManual)
            organ->LastManual = static_cast<int16_t>(index);
        return m;
    }

    // The fixture of the worked example: a 30-key pedal and two 61-key
    // manuals from note 36, one enclosure.
    void AddWorkedConsole()
    {
        AddManual(0, 36, 30);
        AddManual(1);
        AddManual(2);
        AddEnclosure("Swell");
    }

    // Marks a control displayed and names it, returning the same reference so callers can go on
    // setting its fields.
    template <typename T>
    T& Shown(T& control, const char* name)
    {
        control.displayed = true;
        control.name = name;
        return control;
    }

    OrgStop& AddStop(int manual, const char* name, int row = 1, int column = 1)
    {
        auto& list = organ->Manuals[manual].stops;
        // The stop is appended to its manual's own list, then placed at the given row and column
        // of the drawstop grid.
        list.push_back(std::make_unique<OrgStop>());
        OrgStop& s = Shown(*list.back(), name);
        s.manualIndex = static_cast<int16_t>(manual);
        s.SetPosition(row, column);
        return s;
    }
    OrgCoupler& AddCoupler(int manual, const char* name)
    {
        auto& list = organ->Manuals[manual].couplers;
        list.push_back(std::make_unique<OrgCoupler>());
        OrgCoupler& c = Shown(*list.back(), name);
        c.manualIndex = static_cast<int16_t>(manual);
        return c;
    }
    OrgDivisional& AddDivisional(int manual, const char* name)
    {
        auto& list = organ->Manuals[manual].divisionals;
        list.push_back(std::make_unique<OrgDivisional>());
        OrgDivisional& d = Shown(*list.back(), name);
        d.manualIndex = static_cast<int16_t>(manual);
        return d;
    }
    OrgEnclosure& AddEnclosure(const char* name)
    {
        organ->Enclosures.push_back(std::make_unique<OrgEnclosure>());
        // NumberOfEnclosures is kept equal to the list size, and each enclosure's number is its
        // 1-based place, so the first one added is number 1.
        organ->NumberOfEnclosures = static_cast<int16_t>(organ->Enclosures.size());
        OrgEnclosure& e = Shown(*organ->Enclosures.back(), name);
        e.number = organ->NumberOfEnclosures;
        return e;
    }
    // Appends to any control list, whatever deleter its unique_ptr uses.
    template <typename T, typename D>
    T& Add(std::vector<std::unique_ptr<T, D>>& list, const char* name)
    {
        list.push_back(std::make_unique<T>());
        return Shown(*list.back(), name);
    }
    template <typename T>
    T& Set(std::unique_ptr<T>& slot, const char* name)
    {
        // Replaces the slot's control; a control it held before is destroyed.
        slot = std::make_unique<T>();
        return Shown(*slot, name);
    }

    std::unique_ptr<OrgFile> organ;
};

} // namespace console_test
