#include "files/DispKeyTable.h"

// Placeholder rows until the whole table is written; every later row is null.
const wchar_t* const DispKeyTable[DispKeyCount + 1][2] = {
    {L"Organ", L"Main"},
    {L"Coupler", L"Cpl"},
    {L"DivisionalCoupler", L"DivCpl"},
    {L"Divisional", L"Div"},
    {L"General", L"Gen"},
    {L"FixGen", L"Fix"},
    {L"ReversiblePiston", L"Pis"},
    {L"Stop", L"Stp"},
    {L"Tremulant", L"Trm"},
    {L"Locker", L"Locker"},
    {L"Sost", L"Sost"},
    {L"Skins", L"Skins"},
    {L"CollAdd", L"CollAdd"},
    {L"CollSub", L"CollSub"},
    {L"Img", L"Img"},
    {L"CrInhib", L"CrInhib"},
};
