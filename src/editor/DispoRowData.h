#pragma once
// What one row of the editor's Parameters/Values list stands for: how its value
// is shown (the display format) and how "&Modify" changes it (the edit kind).
// The list owns one record per row; clearing the rows frees them.

struct DispoRowData {
    int format = 0;   // 0: the value column is written once and left alone
    int editKind = 0; // 0: the row cannot be edited
};
