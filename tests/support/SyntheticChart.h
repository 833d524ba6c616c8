#pragma once
// Drum charts drawn from a known geometry, returned with the truth a digitiser should recover.
//
// Geometry (upright frame, pixels, Y down):
// - De-slanted height of a pixel: u = y + Slant·(x − SlantX0). Every value line has one u; a
//   value is a function of u alone (linear, except on hygrograms).
// - Time lines: the line m minutes after LeftTime is the left time line translated by
//   d = m·PixelsPerMinute along the value lines, i.e. by (d, −Slant·d). With Slant = 0 that is
//   the left half of the axis-parallel ellipse centred (XCenter + d, YCenter).
//   Barograms, thermograms, hygrograms: the left time line is x = XCenter − RadiusX·√(1 − ((y −
//   YCenter)/RadiusY)²). Pluviograms: straight lines through (LeftEdgeX + d, YCenter − Slant·d)
//   running along (Slant, 1), square to the value lines.
#include "platform/DateTime.h"
#include "platform/TColor.h"

#include <QByteArray>
#include <QImage>
#include <QPointF>
#include <QString>

#include <vector>

enum class SyntheticChartType { Barogram = 0, Thermogram = 1, Hygrogram = 2, Pluviogram = 3 };

struct SyntheticChartOptions {
    SyntheticChartType Type = SyntheticChartType::Barogram;
    int Width = 2000; ///< upright width
    int Height = 900; ///< upright height

    // Value lines, listed from the bottom of the chart upwards: BottomValue, +ValueStep, ...
    int ValueLines = 11;
    double BottomValue = 950.0;
    double ValueStep = 10.0;
    /// De-slanted heights of the bottom and the top line.
    double BottomLineY = 790.0;
    double TopLineY = 110.0;
    /// Rise of the value lines per pixel to the right (positive: rising; the program's
    /// SlantDY / SlantDX).
    double Slant = 0.0;
    /// Hygrograms only: how much the lines crowd towards the top (0 would be linear).
    double HygroCurvature = 1.2;

    // Time lines.
    double RadiusX = 760.0;
    double RadiusY = 760.0;
    double YCenter = 450.0;
    double LeftEdgeX = 110.0; ///< x of the left time line at YCenter (its leftmost point)
    double PixelsPerMinute = 0.17;
    TDateTime LeftTime = 43529.0 + 8.0 / 24.0; ///< 05/03/2019 08:00
    int SpanMinutes = 10080;                   ///< right time line: 12/03/2019 08:00
    int TimeLineStepMinutes = 120;             ///< printed time lines, aligned to LeftTime

    // Ink drawn from InkLeadMinutes before LeftTime to InkTrailMinutes after the right time.
    int InkLeadMinutes = 60;
    int InkTrailMinutes = 60;

    // Look.
    TColor GridColor = RGBToColor(205, 120, 70);
    TColor InkColor = RGBToColor(25, 35, 190);
    TColor PaperColor = RGBToColor(248, 246, 236);
    double GridThickness = 1.4;
    double InkThickness = 2.5;
    int Noise = 4;         ///< each channel of each pixel moves by up to ± this
    double FaintInk = 0.0; ///< 0 = full ink, 1 = ink as pale as the paper
    int JpegQuality = 0;   ///< > 0: the image went through a JPEG of this quality
    /// 0, 90 or 270: the program's clockwise turn (90 = "Rotate Right", 270 = "Rotate Left")
    /// that brings the scan upright; the image holds the picture turned the other way.
    int ScannedSideways = 0;
    unsigned Seed = 1;
    /// Pluviograms: the pen's level at the start and the week's rain; negative: drawn at random
    /// (1..4 mm and 22..29 mm).
    double RainStartMm = -1;
    double RainTotalMm = -1;
    /// Pluviograms: the first of the five rain events a short downpour (30..60 minutes), the
    /// others lasting RainMinutesFrom..RainMinutesTo (each at most a fifth of the week).
    bool Downpour = true;
    double RainMinutesFrom = 120, RainMinutesTo = 600;
    /// Pluviograms: the siphon drops leave no line (the pen falls in an instant).
    bool UninkedSiphons = false;
    /// Pluviograms, >= 0: at this minute after LeftTime the pen is set back to 0 by hand, a fall
    /// that is no siphon (drawn, or not, like the siphon drops).
    double PenResetMinute = -1;

    // Scans harder than the defaults, as real ones are.
    /// > 0: the ink paled towards the paper until it is this fraction as far (ColorDistance) from
    /// the paper as the grid is (1/3: a faint pen on a strong grid). Overrides FaintInk.
    double InkContrastOfGrid = 0.0;
    /// The ink drawn in the grid's own colour.
    bool InkAsGrid = false;
    /// Bilevel (1-bit) output: every pixel black or white, thresholded on its luminance.
    bool Bilevel = false;
    /// Luminance (0..255) below which a bilevel pixel is black; 0: halfway between the paper's
    /// and the grid's.
    int BilevelThreshold = 0;
    /// > 0: each printed time line's spacing from the one before it off by up to ± this fraction
    /// (0.02 for ±2 %); the left and the right time line stay where they are. The pen's time
    /// follows the print: the truth is read between the printed lines.
    double UnevenTimeLines = 0.0;
    /// > 0: every printed value line lies this many pixels lower at the chart's left and right
    /// edges than in its middle (a parabola across the width), as paper bows on the drum and in
    /// the scanner. The pen follows the print: its value is read between the printed lines.
    double BowPx = 0.0;
    /// > 0: each printed value line off its even place by up to ± this fraction of the spacing
    /// (0.2 for ±20 %); the bottom and the top line stay. The pen follows the print.
    double UnevenValueLines = 0.0;
    /// Curved time lines, > 0: each printed time line bows this many pixels to the right at the
    /// middle of the value lines' height against its ends, most at the middle of the span and
    /// not at all at the left and the right time line, so that it is no longer the left one
    /// moved. The pen's time follows the print.
    double TimeBowPx = 0.0;

    TDateTime RightTime() const { return LeftTime + SpanMinutes / 1440.0; }

    /// Value lines suited to the type: 950..1050 hPa, -10..40 °C, 0..100 %, 0..10 mm.
    static SyntheticChartOptions ForType(SyntheticChartType type);
    /// A pluviogram of `spanMinutes` drawn at `pixelsPerMm` pixels to a millimetre of rain on
    /// its 10 mm scale and `pixelsPerMinute` along the time, pens as on a real scan of it.
    static SyntheticChartOptions PluviogramAt(double pixelsPerMm, double pixelsPerMinute = 1.0, int spanMinutes = 1440);
    /// This chart drawn at another size: positions, radii, scale and pens follow.
    SyntheticChartOptions ScaledTo(int width, int height) const;
    /// This chart as a scan of a chart `widthMm` x `heightMm` at `pixelsPerMm`: the geometry
    /// scaled, the printed lines 0.15 mm and the pen 0.3 mm wide.
    SyntheticChartOptions AtResolution(double pixelsPerMm, double widthMm, double heightMm) const;
};

struct SyntheticValueLine {
    double Value = 0;
    QPointF Left;  ///< where it meets the time line of LeftTime (upright frame)
    QPointF Right; ///< where it meets the time line of the right time
};

/// One rain event of a pluviogram: rain rises smoothly by TotalMm over the event.
struct SyntheticRainEvent {
    double StartMinute = 0;
    double DurationMinutes = 0;
    double TotalMm = 0;
};

/// One sine of the trace of the other chart types.
struct SyntheticWave {
    double Amplitude = 0;
    double PeriodMinutes = 1;
    double Phase = 0;
};

struct SyntheticChart {
    SyntheticChartOptions Options;
    QImage Image;        ///< the scan, Format_RGB32 (quarter-turned when sideways)
    QByteArray JpegData; ///< the encoded scan when Options.JpegQuality > 0; Image decodes from it

    // ---- Truth, all in the upright frame.
    /// Top line first (increasing y), the order a hygrogram spline needs.
    std::vector<SyntheticValueLine> ValueLines;
    double XCenter = 0, YCenter = 0, RadiusX = 0, RadiusY = 0;
    double PixelsPerMinute = 0;
    double Slant = 0, SlantX0 = 0;
    /// value = ValueC0 + ValueCX·x + ValueCY·y; exact unless the chart is a hygrogram or its
    /// print is not even (then it is the even chart's plane).
    bool LinearValues = true;
    double ValueC0 = 0, ValueCX = 0, ValueCY = 0;
    /// Minutes after LeftTime = TimeC0 + TimeCX·x + TimeCY·y; pluviograms only.
    double TimeC0 = 0, TimeCX = 0, TimeCY = 0;
    TDateTime LeftTime = 0, RightTime = 0;
    int SpanMinutes = 0;
    double InkFirstMinute = 0, InkLastMinute = 0; ///< the drawn stretch, minutes after LeftTime
    /// Pluviograms: minutes after LeftTime at which the pen drops from 10 to 0.
    std::vector<double> SiphonMinutes;
    /// Pluviograms: when the pen was set back by hand (negative: never), and from what reading.
    double PenResetMinute = -1, PenResetMm = 0;
    /// Where each printed time line (every TimeLineStepMinutes from LeftTime to the right time
    /// line) lies, in minutes of an evenly printed chart; empty when the print is even.
    std::vector<double> PrintedLineMinutes;
    /// Each printed value line's de-slanted offset from its even place, bottom line first; empty
    /// when the print is even.
    std::vector<double> PrintedValueOffsets;
    /// The ink colour as drawn (before noise).
    TColor DrawnInkColor = 0;

    // How the true value is made (read by the functions below).
    double TraceMean = 0;
    std::vector<SyntheticWave> Waves;
    double RainStartMm = 0;
    std::vector<SyntheticRainEvent> RainEvents;

    /// The pen's value at t: a pluviogram reads 0..10 (0 from the instant of a siphon on).
    double TrueValueAt(TDateTime t) const;
    double TrueValueAtMinute(double minutesAfterLeft) const;
    /// Pluviograms: the rain fallen since the pen's level at LeftTime, siphons added back, and a
    /// pen set back by hand too: no rain is lost when the pen is.
    double TrueRainAt(TDateTime t) const;
    /// Pluviograms: the reading at m with only the falls at or before `fallsThrough` made.
    double PenReadingAtMinute(double m, double fallsThrough) const;
    /// Pluviograms, in the resolution's terms: pixels per millimetre of rain on the scale.
    double PixelsPerMm() const;
    std::vector<double> TrueValues(TDateTime start, int stepMinutes, int count) const;
    /// The centre of the ink line at t (upright frame).
    QPointF TrueInkPoint(TDateTime t) const;
    QPointF TrueInkPointAtMinute(double minutesAfterLeft) const;

    /// Where time `minutesAfterLeft` is printed, in minutes of an evenly printed chart, and back.
    double PaperMinute(double minutesAfterLeft) const;
    double TimeOfPaperMinute(double paperMinute) const;
    /// How far right of the left time line moved the printed time line `paperMinute` lies at
    /// de-slanted height u (TimeBowPx).
    double TimeBowAt(double paperMinute, double u) const;
    /// The point of the time line `minutesAfterLeft` at de-slanted height u.
    QPointF TimeLinePoint(double minutesAfterLeft, double u) const;
    double DeslantedHeight(QPointF p) const;
    /// De-slanted height of a value (inverse of the value scale) on an evenly printed chart.
    double HeightOfValue(double value) const;
    /// The value lines as printed: straight and even unless bowed or unevenly spaced.
    bool EvenPrint() const { return Options.BowPx == 0 && PrintedValueOffsets.empty(); }
    /// De-slanted height at column x of printed value line `line` (0: the bottom line), and of
    /// any value, read between the printed lines on either side of it.
    double PrintedLineHeight(int line, double x) const;
    double PrintedHeightOfValue(double value, double x) const;
    /// The centre of printed value line `line` at column x (upright frame).
    double PrintedLineY(int line, double x) const;
    /// Where the time line `minutesAfterLeft` meets the print's height of `value`.
    QPointF PrintedPoint(double minutesAfterLeft, double value) const;
    double ValueAt(QPointF p) const;
    /// Minutes after LeftTime of the time line through p.
    double MinutesAt(QPointF p) const;

    int UprightWidth() const { return Options.Width; }
    int UprightHeight() const { return Options.Height; }
    /// A pixel of Image to the frame after the program's turn by Options.ScannedSideways, and
    /// back. Identity when not sideways.
    QPointF ScanToUpright(QPointF scan) const;
    QPointF UprightToScan(QPointF upright) const;
};

SyntheticChart RenderSyntheticChart(const SyntheticChartOptions& options = {});

/// A barogram of `width` x `height` printed with a line every 2.5 hPa (41 lines), its print
/// bowed by `bowPx` and spaced unevenly by up to ± `uneven`: the printed-line charts.
SyntheticChartOptions FinelyPrintedBarogram(int width, int height, double bowPx = 0, double uneven = 0);

/// Writes the scan. quality −1: the chart's own JPEG bytes when it has them (so the file
/// decodes to Image exactly), otherwise quality 90.
bool SaveJpeg(const SyntheticChart& chart, const QString& path, int quality = -1);
bool SavePng(const SyntheticChart& chart, const QString& path);

/// Human-readable truth: dates, model, value lines and their intersections.
QString SyntheticChartTruthText(const SyntheticChart& chart);
