#pragma once
// A trace host over a plain raster: records what the follower reports instead of showing it.
#include "trace/TraceHost.h"

#include <QImage>

#include <functional>
#include <string>
#include <vector>

class FakeTraceHost : public TraceHost {
public:
    explicit FakeTraceHost(QImage image) : image_(std::move(image)), canvas_(&image_)
    {
        if (image_.format() != QImage::Format_RGB32) image_ = image_.convertToFormat(QImage::Format_RGB32);
        canvas_.SetImage(&image_);
    }

    Canvas& Display() override { return canvas_; }
    void SetProgress(int percent) override { Progress.push_back(percent); }
    void ShowColumn(int x) override { LastColumn = x; }
    void ProcessEvents() override
    {
        ++Yields;
        if (OnYield) OnYield();
    }
    void Diagnostic(const std::string& line) override
    {
        if (KeepDiagnostics) Diagnostics.push_back(line);
        if (OnDiagnostic) OnDiagnostic(line);
    }
    void TraceCancelled() override { ++Cancelled; }
    void TraceLost() override { ++Lost; }
    void TraceFinished() override { ++Finished; }

    QImage& Image() { return image_; }

    std::vector<int> Progress;
    int LastColumn = -1;
    int Yields = 0;
    bool KeepDiagnostics = true;
    std::vector<std::string> Diagnostics;
    int Cancelled = 0, Lost = 0, Finished = 0;
    /// Runs at every turn of the "event loop" (a test's cancel, a benchmark's real events).
    std::function<void()> OnYield;
    /// Receives every diagnostic line (a benchmark writes them to a file).
    std::function<void(const std::string&)> OnDiagnostic;

private:
    QImage image_;
    Canvas canvas_;
};
