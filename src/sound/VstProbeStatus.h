#pragma once
// How the plug-in probe (a program of its own, run before a plug-in is loaded
// into this process) reports: its exit status, and the line it prints just
// before it calls the plug-in's entry point, so that a crash can be placed
// before or after that point.
constexpr int VstProbeOk = 0;
constexpr int VstProbeNoEntry = 2;   // not loadable, or no entry point
constexpr int VstProbeBadEffect = 3; // no effect record, or a wrong magic
constexpr int VstProbeUsage = 4;
constexpr const char* VstProbeEntryLine = "entry\n";
constexpr int VstProbeTimeoutMs = 10000;
