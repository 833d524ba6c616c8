#pragma once
// "./Distances.csv": every pixel the follower looked at, its step summaries, the trail and the
// samples. The line texts are built apart from the file so they can be checked whole; the file
// is buffered, so a trace pays one write per few thousand lines.
#include "platform/TColor.h"

#include <QFile>
#include <QString>

#include <string>

namespace TraceLogText {
/// One window pixel: "x,y,dLine,dBack,dGrid,  H" with the distances rounded in 6 characters;
/// with `colours` (pluviograms) ", " and the pixel's and the trace colour's channels in 4
/// characters each and the class letter in 5 follow. `axis` is 'H' for the column follower.
void AppendWindowRow(std::string& out, int x, int y, float dLine, float dBack, float dGrid, char axis,
                     bool colours, TColor pixel, TColor trace, char cls);
/// "xp: 12. yp: 34. Distance: 5.00, BLB B" and an empty line; `decimal` is the system's
/// decimal separator.
void AppendStepSummary(std::string& out, int bestX, int bestY, float minDist, const std::string& first,
                       const std::string& second, const std::string& decimal);
/// The row follower's summary: as AppendStepSummary but without the comma after the distance.
void AppendRowStepSummary(std::string& out, int bestX, int bestY, float minDist, const std::string& first,
                          const std::string& second, const std::string& decimal);
/// One pixel of a siphon search: a tab, "Search:, ", x, y, the three distances in 6 characters,
/// ",  " `axis` ", " and the class letter.
void AppendSearchRow(std::string& out, int x, int y, float dLine, float dBack, float dGrid, char axis, char cls);
/// ",Seq:," and the trail's spread in x and y, each in 6 characters (no line end).
void AppendTrailFragment(std::string& out, int dx, int dy);
/// "," and the new sample count in 5 characters (no line end).
void AppendSampleFragment(std::string& out, int count);
/// ",", the overwritten index in 5 characters and ",*" (no line end).
void AppendRetraceFragment(std::string& out, int index);
/// One trail point at a hand-over: x and y in 6 characters, "," between, then "," and `axis`.
void AppendTrailPoint(std::string& out, int x, int y, char axis);
} // namespace TraceLogText

class TraceLog {
public:
    TraceLog() = default;
    TraceLog(const TraceLog&) = delete;
    TraceLog& operator=(const TraceLog&) = delete;
    ~TraceLog() { Close(); }

    /// Creates (or truncates) the file; false with a message naming it when it cannot.
    bool Open(const QString& path, QString& error);
    /// Writes what is buffered and closes the file.
    void Close();
    bool IsOpen() const { return file_.isOpen(); }

    void WindowRow(int x, int y, float dLine, float dBack, float dGrid, char axis, bool colours, TColor pixel,
                   TColor trace, char cls)
    {
        TraceLogText::AppendWindowRow(buf_, x, y, dLine, dBack, dGrid, axis, colours, pixel, trace, cls);
    }
    void StepSummary(int bestX, int bestY, float minDist, const std::string& first, const std::string& second)
    {
        TraceLogText::AppendStepSummary(buf_, bestX, bestY, minDist, first, second, decimal_);
    }
    void RowStepSummary(int bestX, int bestY, float minDist, const std::string& first, const std::string& second)
    {
        TraceLogText::AppendRowStepSummary(buf_, bestX, bestY, minDist, first, second, decimal_);
    }
    void SearchRow(int x, int y, float dLine, float dBack, float dGrid, char axis, char cls)
    {
        TraceLogText::AppendSearchRow(buf_, x, y, dLine, dBack, dGrid, axis, cls);
    }
    void TrailFragment(int dx, int dy) { TraceLogText::AppendTrailFragment(buf_, dx, dy); }
    void SampleFragment(int count) { TraceLogText::AppendSampleFragment(buf_, count); }
    void RetraceFragment(int index) { TraceLogText::AppendRetraceFragment(buf_, index); }
    void TrailPoint(int x, int y, char axis) { TraceLogText::AppendTrailPoint(buf_, x, y, axis); }
    /// Ends the current line; the buffer goes to the file when it has grown large.
    void EndLine();

private:
    void Flush();

    QFile file_;
    std::string buf_;
    std::string decimal_ = ".";
};
