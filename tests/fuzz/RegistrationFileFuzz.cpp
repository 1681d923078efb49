// Loads arbitrary text as a registration-set file into a small fixed organ.
// The first byte picks the key form in force and the answers the error box
// gets (ignore all, go on, or stop); the rest is the file. A failed load must
// leave every mask as it was and the key form as the caller had it; a
// successful one must survive a save and a second load unchanged.
#include "FuzzSupport.h"

#include "../files/RegistrationMasks.h"

#include "foundation/DispKeyTable.h"

#include <cstddef>
#include <cstdio>
#include <cstdint>
#include <memory>
#include <string>

using fuzz::Check;

namespace {

// Church "Test": a pedal with one stop, a manual with two stops, a coupler
// and a divisional, one tremulant, one divisional coupler, one general beside
// the main-registration general and two Setzer generals; every part holds
// something.
void Build(OrgFile& organ)
{
    organ.ChurchName = "Test";
    organ.FirstManual = 0;
    organ.LastManual = 1;
    organ.DivisionalsStoreIntermanualCouplers = true;
    organ.DivisionalsStoreTremulants = true;
    int stopNumber = 0;
    for (int m = 0; m <= 1; ++m)
        for (int i = 0; i <= m; ++i) {
            auto stop = std::make_unique<OrgStop>();
            stop->number = ++stopNumber;
            stop->manualIndex = static_cast<int16_t>(m);
            stop->crescendoMask = 1u << stopNumber;
            organ.Manuals[m].stops.push_back(std::move(stop));
        }
    OrgManual& manual = organ.Manuals[1];
    auto coupler = std::make_unique<OrgCoupler>();
    coupler->number = 1;
    coupler->crescendoMask = 0x80000000u;
    manual.couplers.push_back(std::move(coupler));
    auto divisional = std::make_unique<OrgDivisional>();
    divisional->number = 1;
    divisional->manualIndex = 1;
    divisional->stopMasks[0] = 0x3;
    divisional->couplerMasks[0] = 0x1;
    divisional->tremulantMask = 0x1;
    manual.divisionals.push_back(std::move(divisional));
    manual.tremulantCount = 1;
    manual.tremulants[0] = 1;

    organ.NumberOfTremulants = 1;
    organ.Tremulants.push_back(std::make_unique<OrgTremulant>());
    organ.Tremulants[0]->number = 1;
    organ.Tremulants[0]->crescendoMask = 0x5;
    organ.NumberOfDivisionalCouplers = 1;
    organ.DivisionalCouplers.push_back(std::make_unique<OrgDivisionalCoupler>());
    organ.DivisionalCouplers[0]->number = 1;
    organ.DivisionalCouplers[0]->crescendoMask = 0x6;

    organ.HasGeneralMain = true;
    organ.GeneralMain = std::make_unique<OrgGeneral>();
    organ.NumberOfGenerals = 1;
    organ.Generals.push_back(std::make_unique<OrgGeneral>());
    organ.Generals[0]->number = 1;
    organ.Generals[0]->stopMasks[1] = 0x2;
    organ.Generals[0]->divCouplerMask = 0x1;
    for (int i = 0; i < 2; ++i) {
        organ.SetzerGenerals.push_back(std::make_unique<OrgFrameGeneral>());
        organ.SetzerGenerals[i]->number = 100 + i;
        organ.SetzerGenerals[i]->stopMasks[0] = 0x1;
        organ.SetzerGenerals[i]->bassCoupler = true;
    }
    organ.SetzerGeneralCount = 2;
}

const std::string& TempPath(const char* name)
{
    static const std::string paths[2] = {fuzz::ScratchPath("in.drg"), fuzz::ScratchPath("out.drg")};
    return paths[name[0] == 'o' ? 1 : 0];
}

// Removes the input's files when the run ends (the fuzzer may end the
// process without running exit handlers).
struct TempFiles {
    ~TempFiles()
    {
        std::remove(TempPath("in").c_str());
        std::remove(TempPath("out").c_str());
    }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::UsePrompt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    fuzz::TestOrgan organ(data[0]);
    const int keyForm = DispKeyMode;
    Build(*organ);
    const std::vector<uint64_t> before = AllRegistrationMasks(*organ);
    const TempFiles cleanup;
    if (!fuzz::WriteBytes(TempPath("in"), data + 1, size - 1))
        return 0;

    fuzz::FuzzPrompt& answers = fuzz::UsePrompt();
    // The error boxes are answered from two bits of the first byte each, in turn.
    answers.AnswerFromBits(data[0]);
    const wxString result = organ->LoadRegistrationSet(wxString::FromUTF8(TempPath("in")));
    Check(DispKeyMode == keyForm);
    if (!result.empty()) {
        Check(AllRegistrationMasks(*organ) == before);
        return 0;
    }

    const std::vector<uint64_t> loaded = AllRegistrationMasks(*organ);
    Check(organ->SaveRegistrationSet(wxString::FromUTF8(TempPath("out"))).empty());
    Check(DispKeyMode == keyForm);
    // A fresh organ whose parts hold something the file must replace.
    organ->Manuals[0].stops.clear();
    organ->Manuals[1].stops.clear();
    organ->Manuals[1].couplers.clear();
    organ->Manuals[1].divisionals.clear();
    organ->Tremulants.clear();
    organ->DivisionalCouplers.clear();
    organ->Generals.clear();
    organ->SetzerGenerals.clear();
    Build(*organ);
    answers.AnswerAll(wxYES); // a file we wrote raises no error
    Check(organ->LoadRegistrationSet(wxString::FromUTF8(TempPath("out"))).empty());
    Check(AllRegistrationMasks(*organ) == loaded);
    return 0;
}
