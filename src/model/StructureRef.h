#pragma once
// The arguments of a structure-change notice (OrgControl::OnStructureChange):
// which objects an edit of the organ's structure touched, and what kind of edit
// it was. Every control renumbers its references or rearranges its per-layout
// data from them.
#include <cstdint>

// One object named by a notice.
struct StructureRef {
    int32_t index = 0;    // the object's number counted from 0 (tremulant, enclosure,
                          // windchest group, manual, coupler or stop, layout, collective)
    int32_t division = 0; // the manual of a coupler or stop; 0 otherwise
    int32_t spare = 0;    // always 0
};

// The change codes. Query codes (marked) ask handlers to append the names of the
// controls that use the object to the notice's text; the sender shows it.
enum StructureChange : uint32_t {
    SC_TremulantDeleteQuery = 1,      // query: controls that lose the tremulant
    SC_TremulantDeleteCheck = 2,      // query: controls that forbid the deletion
    SC_TremulantDeleted = 3,
    SC_TremulantMoved = 4,            // first and second exchanged
    SC_EnclosureDeleteQuery = 5,      // query
    SC_EnclosureDeleted = 6,
    SC_EnclosureMoved = 7,
    SC_WindchestDeleteQuery = 8,      // query
    SC_WindchestDeleted = 9,
    SC_WindchestMoved = 10,
    SC_ManualDeleteQuery = 11,        // query: couplers whose destination is the manual
    SC_ManualMoved = 12,
    SC_CouplerDeleteQuery = 13,       // query
    SC_CouplerDeleted = 14,
    SC_CouplerMoved = 15,
    SC_StopDeleteQuery = 16,          // query
    SC_StopDeleted = 17,
    SC_StopMoved = 18,
    SC_LayoutSelected = 19,           // first: old layout, second: new layout
    SC_LayoutDeleted = 20,
    SC_LayoutMoved = 21,
    SC_LayoutAdded = 22,              // first: the layout whose display settings are copied
    SC_CollectiveAdded = 23,
    SC_CollectiveDeleteQuery = 24,    // query
    SC_CollectiveDeleted = 25,
};
