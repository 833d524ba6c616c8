#include "trace/FollowLine.h"

#include "trace/FollowX.h"
#include "trace/FollowY.h"

int FollowLine(TFollowState& f, TChartState& s, TraceHost& host)
{
    int calls = 0;
    while (!f.Done) {
        s.TrailCount = 0;
        if (s.FollowMode == fmRows)
            FollowY(f, s, host);
        else
            FollowX(f, s, host);
        ++calls;
    }
    return calls;
}
