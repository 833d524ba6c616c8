#pragma once
// A window with a small noise-free barogram loaded and calibrated straight from its truth (what a
// solve of it gives), "Scan" enabled: where the scan-control and point-editing tests start.
#include "FormFixture.h"
#include "SyntheticChart.h"

#include <functional>
#include <string>

class ScanReadyFormTest : public FormTest {
protected:
    static constexpr int kWidth = 800, kHeight = 350;

    void SetUp() override;

    /// Runs `action` once, at the first turn of the event loop inside the trace about to start,
    /// and sets sawRunningTrace.
    void DuringTrace(std::function<void()> action);

    /// The trace log as it stands; "<missing>" when there is none.
    std::string TraceLogText() const;

    SyntheticChart chart;
    bool sawRunningTrace = false;
};
