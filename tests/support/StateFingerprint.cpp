#include "StateFingerprint.h"

#include "calibration/TimeArc.h"

#include <fmt/format.h>

namespace {

template <class T> void Add(std::string& out, const char* name, const T& v) { out += fmt::format("{}={}\n", name, v); }

template <class T> void AddAll(std::string& out, const char* name, const std::vector<T>& v)
{
    out += fmt::format("{}[{}]:", name, v.size());
    for (const T& x : v) out += fmt::format(" {}", x);
    out += '\n';
}

void AddMark(std::string& out, const TBitMapSaved& m)
{
    out += fmt::format("  mark saved={} at {},{} patch={}\n", m.Saved, m.X, m.Y,
                       m.MarkPatch ? fmt::format("{}x{}", m.MarkPatch->Width(), m.MarkPatch->Height()) : "none");
}

} // namespace

std::string StateFingerprint(const TChartState& s)
{
    std::string out;
    Add(out, "image", s.ImageFileName.toStdString());
    Add(out, "imageKey", s.SourceImage.cacheKey());
    Add(out, "loaded", s.ImageLoaded);
    Add(out, "rotation", s.RotationAngle);
    for (double t : {s.LeftTime, s.RightTime, s.StartTime, s.EndTime}) Add(out, "time", t);
    for (TColor c : {s.BackColor, s.GridColor, s.LineChoiceColor, s.TraceColor}) Add(out, "colour", c);
    Add(out, "rowsInUse", s.GridPointCount);
    Add(out, "gridComplete", s.GridComplete);
    for (const TCalibrationRow& r : s.Rows) {
        out += fmt::format("row {} ({},{}){} ({},{}){}\n", r.Value, r.Left.X, r.Left.Y, r.LeftPicked ? "*" : "",
                           r.Right.X, r.Right.Y, r.RightPicked ? "*" : "");
        AddMark(out, r.LeftMark);
        AddMark(out, r.RightMark);
    }
    for (double v : {s.SpanMinutes, s.SpanPixels, s.MinutesPerPixel, s.PixelsPerMinute}) Add(out, "scale", v);
    for (float v : {s.ValueC0, s.ValueCX, s.ValueCY, s.TimeC0, s.TimeCX, s.TimeCY, s.SlantDX, s.SlantDY, s.SlantX0})
        Add(out, "model", v);
    Add(out, "reg", fmt::format("{} {} {}", s.RegObsCount, s.RegVarCount, s.RegConstTerm));
    AddAll(out, "splineX", s.SplineX);
    AddAll(out, "splineY", s.SplineY);
    AddAll(out, "splineD2", s.SplineD2);
    Add(out, "spline", fmt::format("{} {}", s.SplineCount, s.SplineReady));
    for (double v : {XCenter, YCenter, RadiusX, RadiusY}) Add(out, "arc", v);
    Add(out, "dataCount", s.DataCount);
    AddAll(out, "dataTimes", s.DataTimes);
    AddAll(out, "dataValues", s.DataValues);
    for (PointSource p : s.DataSources) Add(out, "source", int(p));
    for (const TPoint& p : s.DataPoints) out += fmt::format("point {},{}\n", p.X, p.Y);
    Add(out, "handCount", s.HandCount);
    for (const TPoint& p : s.HandPoints) out += fmt::format("hand {},{}\n", p.X, p.Y);
    Add(out, "spikes", s.SpikeCount);
    Add(out, "timeReadout", s.TimeReadout);
    return out;
}
