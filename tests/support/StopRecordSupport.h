#pragma once
// Building stop definition records in tests.
#include "model/OrgStopCommon.h"

// Sizes every per-pipe table to `pipes` entries at the writer's defaults; pipe i
// gets the file "pipes/<36 + i>.wav".
inline void SetPipeCount(OrgStopCommon& stop, int pipes)
{
    stop.NumberOfLogicalPipes = static_cast<int16_t>(pipes);
    stop.LoadCent.assign(pipes, 0);
    stop.PipeAmpli.assign(pipes, 100);
    stop.Pipe.assign(pipes, wxString());
    for (int i = 0; i < pipes; ++i)
        stop.Pipe[i] = wxString::Format("pipes/%03d.wav", 36 + i);
    stop.ShortRelFile.assign(pipes, wxString());
    stop.MidRelFile.assign(pipes, wxString());
    stop.LongRelFile.assign(pipes, wxString());
    stop.PipeShortRelLimit.assign(pipes, 0);
    stop.PipeMidRelLimit.assign(pipes, 0);
    stop.PipePanpot.assign(pipes, 64);
    stop.PipeVolume.assign(pipes, 100);
    stop.PipePitch.assign(pipes, 0);
    stop.PipeHFF.assign(pipes, 1);
    stop.ADSR.assign(pipes, 0);
}
