#pragma once
// The main window as the followers see it.
#include "trace/TraceHost.h"

class TForm1;

class WindowTraceHost : public TraceHost {
public:
    explicit WindowTraceHost(TForm1& form) : form_(form) {}

    Canvas& Display() override;
    void SetProgress(int percent) override;
    void ShowColumn(int x) override;
    void ProcessEvents() override;
    void Diagnostic(const std::string& line) override;
    void TraceCancelled() override;
    void TraceLost() override;
    void TraceFinished() override;

private:
    TForm1& form_;
};

/// The lost-trace message.
extern const QString kLostTraceMessage;
/// "Scan" with the line colour "?" before any ink was sampled.
extern const QString kNoInkSampledMessage;
