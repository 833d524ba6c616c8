/*
 * Turns picked calibration rows and the two chart dates into the models that later read pixels as
 * values and times. A solve runs in two stages: a checking stage that reads the chart state and
 * fits the arc into a local array, then a writing stage that fills the state and the arc globals.
 * The checks keep later divisors non-zero, so the compute functions divide without testing again.
 * Within the writing stage the time scale must come before the planes, which read its minutes.
 */
#include "calibration/CalibrationSolve.h"

#include "calibration/MinutesBetween.h"
#include "calibration/PlaneFit.h"
#include "calibration/Spline.h"
#include "calibration/TimeArc.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

constexpr int kMaxRows = 12;

// The row count in use is kept apart from the vector's size, so it is compared here before any
// loop indexes Rows by it.
bool RowsHeld(const TChartState& s, int n)
{
    return s.Rows.size() >= static_cast<std::size_t>(n);
}

// Summed in 64-bit integers so the test against zero is exact. The same sum, divided by the row
// count, becomes SlantDX and SpanPixels.
long long RunSum(const TChartState& s)
{
    long long sum = 0;
    for (int k = 0; k < s.GridPointCount; ++k) sum += static_cast<long long>(s.Rows[k].Right.X) - s.Rows[k].Left.X;
    return sum;
}

// The bisector of the chord ab, as y = m x + c, or as the vertical x = vx when the chord is
// level (the slope form would divide by zero there).
struct Bisector {
    bool vertical = false;
    float vx = 0;
    float m = 0, c = 0;
};

// (mx, my) must be the chord's midpoint, since the line is laid through it. For a = (0, 0), b =
// (4, 2) and midpoint (2, 1), slope is 0.5, m is -2 and c is 2 / 0.5 + 1 = 5, and -2 * 2 + 5 gives
// back 1.
Bisector BisectorOf(TPoint a, TPoint b, float mx, float my)
{
    Bisector l;
    // An upright chord has a level bisector. Two equal points also land here, which keeps the
    // slope division below from seeing 0 / 0.
    if (b.X == a.X) {
        l.m = 0;
        l.c = my;
    } else if (b.Y == a.Y) {
        l.vertical = true;
        l.vx = mx;
    } else {
        const float slope = static_cast<float>(double(b.Y - a.Y) / double(b.X - a.X));
        l.m = static_cast<float>(-1.0 / double(slope));
        l.c = static_cast<float>(double(mx) / double(slope)) + my;
    }
    return l;
}

float Distance(float ax, float ay, float bx, float by)
{
    const float dx = ax - bx, dy = ay - by;
    return std::sqrt(dx * dx + dy * dy);
}

} // namespace

std::optional<QString> CheckSolvable(const TChartState& s, int chartType)
{
    const int n = s.GridPointCount;
    if (n < 3 || !RowsHeld(s, n))
        return QStringLiteral("At least three complete calibration rows are needed:\na value and both intersections "
                              "picked in each row.");
    if (n > kMaxRows)
        return QStringLiteral("At most %1 calibration rows can be solved; there are %2.").arg(kMaxRows).arg(n);
    // A side whose pick is armed is being picked again: not complete until it is.
    const auto armed = [&](int k, bool leftSide) {
        // SelRow counts rows from 1, k from 0.
        return s.GridCellSelected && s.SelRow == k + 1 && (leftSide ? s.PickLeft : s.PickRight);
    };
    for (int k = 0; k < n; ++k)
        if (!s.Rows[static_cast<std::size_t>(k)].LeftPicked || !s.Rows[static_cast<std::size_t>(k)].RightPicked ||
            armed(k, true) || armed(k, false))
            return QStringLiteral("Calibration row %1 is not complete.\nPlease pick its left and right intersections "
                                  "first.")
                .arg(k + 1);
    // Zero minutes would make PixelsPerMinute a division by zero.
    if (WholeMinutesBetween(s.LeftTime, s.RightTime) == 0)
        return QStringLiteral("The left and right date and time are less than a minute apart.\nPlease enter the "
                              "dates printed at the left and right time lines of the chart.");
    // Only the sum matters, not each row: runs of +5, -5 and 0 are refused, while one row with no
    // run passes if the others make up for it.
    if (RunSum(s) == 0)
        return QStringLiteral("The right intersections lie on average at the same x as the left ones,\nso the chart "
                              "has no width in time. Please pick the right intersections on the right time line.");
    // Left heights become the spline's knots, which must differ. Every pair is compared because
    // equal heights need not be in neighbouring rows.
    if (chartType == ctHygrogram) {
        for (int a = 0; a < n; ++a)
            for (int b = a + 1; b < n; ++b)
                if (s.Rows[a].Left.Y == s.Rows[b].Left.Y)
                    return QStringLiteral("Calibration rows %1 and %2 have their left intersections at the same "
                                          "height.\nA hygrogram needs every row on a value line of its own.")
                        .arg(a + 1)
                        .arg(b + 1);
    }
    return std::nullopt;
}

void ComputeSlant(TChartState& s)
{
    const int n = s.GridPointCount;
    float run = 0, rise = 0, left = 0;
    for (int k = 0; k < n; ++k) {
        run += static_cast<float>(s.Rows[k].Right.X - s.Rows[k].Left.X);
        rise += static_cast<float>(s.Rows[k].Right.Y - s.Rows[k].Left.Y);
        left += static_cast<float>(s.Rows[k].Left.X);
    }
    const float count = static_cast<float>(n);
    s.SlantDX = run / count;
    // Pixel y grows downward, so the rise is negated. With a mean run of 200 and lines dropping 10
    // pixels, SlantDY is -10, and DeslantedY takes a point 200 right of SlantX0 at y = 110 back to
    // 100.
    s.SlantDY = -rise / count;
    s.SlantX0 = left / count;
}

void SetupValueSpline(TChartState& s)
{
    const int n = s.GridPointCount;
    std::vector<int> order(static_cast<std::size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    // Sorts row indices rather than the rows, which stay in the order the operator entered them.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return s.Rows[a].Left.Y < s.Rows[b].Left.Y; });
    s.SplineX.resize(static_cast<std::size_t>(n));
    s.SplineY.resize(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k) {
        s.SplineX[static_cast<std::size_t>(k)] = s.Rows[order[static_cast<std::size_t>(k)]].Left.Y;
        s.SplineY[static_cast<std::size_t>(k)] = s.Rows[order[static_cast<std::size_t>(k)]].Value;
    }
    // The index of the last knot, not the number of knots: 5 rows give 4.
    s.SplineCount = n - 1;
    NaturalSplineSetup(s.SplineCount, s.SplineX, s.SplineY, s.SplineD2);
    s.SplineReady = true;
}

// Intersects the bisectors of both chords. For (10, 0), (0, 10), (10, 20) they are y = x and y =
// -x + 20, so the centre is (10, 10). Every early return leaves RadiusY at -1, which the caller
// reads as a straight line.
CircleStart CircleFrom3Points(TPoint p0, TPoint p1, TPoint p2)
{
    const float m01x = static_cast<float>(p0.X + p1.X) * 0.5f, m01y = static_cast<float>(p0.Y + p1.Y) * 0.5f;
    const float m12x = static_cast<float>(p1.X + p2.X) * 0.5f, m12y = static_cast<float>(p1.Y + p2.Y) * 0.5f;
    const Bisector b1 = BisectorOf(p0, p1, m01x, m01y);
    const Bisector b2 = BisectorOf(p1, p2, m12x, m12y);

    CircleStart c;
    float cx = 0, cy = 0;
    if (b1.vertical && b2.vertical) return c; // all three at one height
    if (b1.vertical || b2.vertical) {
        const Bisector& upright = b1.vertical ? b1 : b2;
        const Bisector& other = b1.vertical ? b2 : b1;
        cx = upright.vx;
        cy = other.m * cx + other.c;
    } else {
        // Parallel bisectors never meet, and the divisor below would be zero.
        if (b1.m == b2.m) return c;
        cx = (b2.c - b1.c) / (b1.m - b2.m);
        cy = (b2.c - b1.c) * b1.m / (b1.m - b2.m) + b1.c;
    }
    if (!std::isfinite(cx) || !std::isfinite(cy)) return c;
    c.XCenter = cx;
    c.YCenter = cy;
    c.RadiusY = (Distance(cx, cy, m01x, m01y) + Distance(cx, cy, m12x, m12y)) * 0.5f;
    return c;
}

double SpanMinutesOf(const TChartState& s) { return static_cast<double>(WholeMinutesBetween(s.LeftTime, s.RightTime)); }

double SpanPixelsOf(const TChartState& s)
{
    double sum = 0;
    for (int k = 0; k < s.GridPointCount; ++k) sum += s.Rows[k].Right.X - s.Rows[k].Left.X;
    return sum / s.GridPointCount;
}

// Needs both spans non-zero. 1440 minutes over 720 pixels give 2 minutes per pixel and 0.5 pixels
// per minute.
void ComputeTimeScale(TChartState& s)
{
    s.SpanMinutes = SpanMinutesOf(s);
    s.SpanPixels = SpanPixelsOf(s);
    s.MinutesPerPixel = s.SpanMinutes / s.SpanPixels;
    s.PixelsPerMinute = s.SpanPixels / s.SpanMinutes;
}

void FitPlanes(TChartState& s)
{
    const int n = s.GridPointCount;
    s.RegObsCount = 2 * n;
    s.RegVarCount = 2;
    s.RegConstTerm = true;

    std::vector<double> x, y, value, minutes;
    // The first n observations are the left picks, the next n the right ones: with n = 3, j = 4 is
    // the right pick of row 1. Both picks of a row carry the same value.
    for (int j = 0; j < s.RegObsCount; ++j) {
        const bool left = j < n;
        const int k = left ? j : j - n;
        x.push_back(left ? s.Rows[k].Left.X : s.Rows[k].Right.X);
        y.push_back(left ? s.Rows[k].Left.Y : s.Rows[k].Right.Y);
        value.push_back(s.Rows[k].Value);
        // Minutes, not a day count: a single-precision day near 43,500 resolves only ~7.5 minutes.
        minutes.push_back(left ? 0.0 : s.SpanMinutes);
    }
    const PlaneFitResult v = FitPlane(x, y, value, s.RegConstTerm);
    s.ValueC0 = static_cast<float>(v.b0);
    s.ValueCX = static_cast<float>(v.b1);
    s.ValueCY = static_cast<float>(v.b2);
    const PlaneFitResult t = FitPlane(x, y, minutes, s.RegConstTerm);
    s.TimeC0 = static_cast<float>(t.b0);
    s.TimeCX = static_cast<float>(t.b1);
    s.TimeCY = static_cast<float>(t.b2);
}

namespace {

// Every check of the solve; the fitted arc goes to `p`, nothing else changes.
SolveOutcome CheckAndFitArc(const TChartState& s, int chartType, QString& refusal, ArcParams& p)
{
    if (chartType < 0) {
        refusal = kNoChartTypeMessage;
        return SolveOutcome::NoChartType;
    }
    if (const auto why = CheckSolvable(s, chartType)) {
        refusal = *why;
        return SolveOutcome::NotSolvable;
    }
    // Pluviograms are timed by the plane, so no arc is fitted and `p` stays zero.
    if (chartType == ctPluviogram) return SolveOutcome::Solved;
    const int n = s.GridPointCount;
    const std::vector<TCalibrationRow>& r = s.Rows;
    // First, middle and last row in entry order: rows 0, 2, 4 of five, or 0, 2, 3 of four. The
    // minimum of three rows keeps the indices distinct.
    const CircleStart start = CircleFrom3Points(r[0].Left, r[static_cast<std::size_t>(n / 2)].Left,
                                                r[static_cast<std::size_t>(n - 1)].Left);
    if (start.RadiusY < 0) {
        refusal = kStraightLineMessage;
        return SolveOutcome::StraightLine;
    }
    // Slots run from 1 as y centre, x centre, y radius, x radius, and SolveCalibration unpacks
    // them in that order. The fit starts from a circle, so both radii begin equal.
    p[1] = start.YCenter;
    p[2] = start.XCenter;
    p[3] = start.RadiusY;
    p[4] = start.RadiusY;
    const ArcLists arc = PackArcPoints(s.Rows, n);
    // A true result means the fit failed.
    if (FitTimeArc(4, n, p, arc.Y, arc.X)) {
        refusal = kEllipseFitMessage;
        return SolveOutcome::EllipseNoFit;
    }
    return SolveOutcome::Solved;
}

} // namespace

SolveOutcome CheckCalibration(const TChartState& s, int chartType, QString& refusal)
{
    ArcParams p{};
    return CheckAndFitArc(s, chartType, refusal, p);
}

SolveOutcome SolveCalibration(TChartState& s, int chartType, QString& refusal)
{
    // The arc is fitted into locals; the globals take it only once nothing can refuse.
    ArcParams p{};
    const SolveOutcome checked = CheckAndFitArc(s, chartType, refusal, p);
    if (checked != SolveOutcome::Solved) return checked;
    const int n = s.GridPointCount;

    ComputeSlant(s);
    s.SplineCount = n - 1;
    // A spline left from an earlier solve as a hygrogram must not read this chart's values.
    s.SplineReady = false;
    if (chartType == ctHygrogram) SetupValueSpline(s);
    // On a pluviogram the arc globals keep whatever they held before.
    if (chartType != ctPluviogram) {
        YCenter = p[1];
        XCenter = p[2];
        RadiusY = p[3];
        RadiusX = p[4];
    }
    // FitPlanes uses SpanMinutes as the target for the right picks, so this call has to precede
    // it.
    ComputeTimeScale(s);
    FitPlanes(s);
    refusal.clear();
    return SolveOutcome::Solved;
}
