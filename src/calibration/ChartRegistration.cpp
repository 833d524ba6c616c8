// Registration with OpenCV (core, imgproc, video), the only file that speaks it. Both scans are
// reduced to a mask of the grid's own colour (the ink departs from the paper in another
// direction, so a new ink line hardly counts), the shift found by normalised correlation on a
// blurred copy, then turn, scale and shift refined by ECC (findTransformECC, affine) on the mask,
// and each crossing found at full resolution from the profiles across its two lines. Phase
// correlation was tried first: whitening the spectrum makes it lock onto the grid's period.
#include "calibration/ChartRegistration.h"

#include "platform/TwoHalves.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/video/tracking.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <numbers>
#include <optional>

namespace {

// The grids are aligned on a copy of about this many pixels: enough lines resolved to register to
// a pixel of it, few enough that the alignment costs less than decoding a large scan.
constexpr double kAlignPixels = 160000;
// The coarse copy the first (translation) estimate is made on is this many times smaller again.
constexpr int kCoarseFactor = 4;
// Below this correlation of the aligned grids the registration is not trusted.
constexpr double kMinScore = 0.45;
// How far the map may stray from a shift: scanners turn a chart by a few degrees, scale it by a
// few per cent.
constexpr double kMaxTurnDegrees = 5.0;
constexpr double kMaxScaleOff = 0.06;
constexpr double kMaxShear = 0.03;

QImage AsRgb32(const QImage& image)
{
    if (image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32) return image;
    return image.convertToFormat(QImage::Format_RGB32);
}

// A header over the raster's pixels: B, G, R, A bytes on a little-endian machine (0xAARRGGBB words).
cv::Mat Wrap(const QImage& image)
{
    return cv::Mat(image.height(), image.width(), CV_8UC4, const_cast<uchar*>(image.constBits()),
                   size_t(image.bytesPerLine()));
}

// The printed grid's colour as the paper sees it: the paper's colour and the unit direction in
// which a grid pixel departs from it (B, G, R). Ink departs in another direction; noise and JPEG
// hardly at all.
struct GridInk {
    cv::Vec3f Paper{0, 0, 0};
    cv::Vec3f Dir{0, 0, 0};
    bool Found = false;
};

// How much of the grid's colour pixel (b, g, r) holds: its departure from the paper along the
// grid's direction, less what departs across it (another ink).
inline float GridWeight(const GridInk& g, float b, float gr, float r)
{
    const float d0 = g.Paper[0] - b, d1 = g.Paper[1] - gr, d2 = g.Paper[2] - r;
    const float along = d0 * g.Dir[0] + d1 * g.Dir[1] + d2 * g.Dir[2];
    if (along <= 0) return 0;
    const float across2 = std::max(0.0f, d0 * d0 + d1 * d1 + d2 * d2 - along * along);
    return std::max(0.0f, along - 1.5f * std::sqrt(across2));
}

// The paper is the median colour; the grid the commonest direction of the clear departures from
// it (the ink is a single line; the grid covers many times its area).
GridInk FindGridInk(const cv::Mat& bgra)
{
    GridInk g;
    std::array<std::array<int, 256>, 3> hist{};
    for (int y = 0; y < bgra.rows; ++y) {
        const uchar* p = bgra.ptr<uchar>(y);
        for (int x = 0; x < bgra.cols; ++x, p += 4)
            for (int c = 0; c < 3; ++c) ++hist[size_t(c)][p[c]];
    }
    const long long total = (long long)bgra.rows * bgra.cols;
    if (total == 0) return g;
    for (int c = 0; c < 3; ++c) {
        long long seen = 0;
        int v = 0;
        while (v < 255 && (seen += hist[size_t(c)][size_t(v)]) * 2 < total) ++v;
        g.Paper[c] = float(v);
    }
    constexpr float kClear = 24.0f; // well past noise and JPEG ringing on the paper
    cv::Vec3f dir(0, 0, 0);
    long long count = 0;
    for (int pass = 0; pass < 3; ++pass) {
        cv::Vec3f sum(0, 0, 0);
        count = 0;
        const float dn = float(cv::norm(dir));
        for (int y = 0; y < bgra.rows; ++y) {
            const uchar* p = bgra.ptr<uchar>(y);
            for (int x = 0; x < bgra.cols; ++x, p += 4) {
                const cv::Vec3f d(g.Paper[0] - p[0], g.Paper[1] - p[1], g.Paper[2] - p[2]);
                const float n = float(cv::norm(d));
                if (n < kClear) continue;
                const cv::Vec3f u = d / n;
                // After the first pass only departures near the estimate count: the ink drops out.
                if (pass > 0 && u.dot(dir) < (pass == 1 ? 0.8f * dn : 0.93f * dn)) continue;
                sum += u;
                ++count;
            }
        }
        if (count == 0) return g;
        dir = sum / float(count);
    }
    const float n = float(cv::norm(dir));
    if (n <= 0) return g;
    g.Dir = dir / n;
    // A grid covers more than a few thousandths of the page.
    g.Found = count * 1000 >= total * 3;
    return g;
}

cv::Mat GridMask(const cv::Mat& bgra, const GridInk& g)
{
    cv::Mat mask(bgra.rows, bgra.cols, CV_32F);
    for (int y = 0; y < bgra.rows; ++y) {
        const uchar* p = bgra.ptr<uchar>(y);
        float* m = mask.ptr<float>(y);
        for (int x = 0; x < bgra.cols; ++x, p += 4) m[x] = GridWeight(g, p[0], p[1], p[2]);
    }
    return mask;
}

// The raster reduced by a whole factor: each pixel the mean of a factor x factor block (the
// remainder at the right and bottom dropped). Rows of blocks in two threads: a large scan is
// read once, at the memory's pace. Not OpenCV's pool: it runs one caller's work at a time, and
// a batch registers charts side by side.
cv::Mat Reduce(const cv::Mat& full, int factor)
{
    if (factor <= 1) return full.clone();
    const int w = full.cols / factor, h = full.rows / factor;
    cv::Mat out(h, w, CV_8UC4);
    const int area = factor * factor;
    // A block row's lines are summed down first, byte by byte (the compiler widens and adds many
    // at once), then each block across: the same sums as block by block, read once. Sixteen
    // bits hold a column's sum down 257 lines.
    const size_t span = size_t(w) * size_t(factor) * 4;
    const auto reduce = [&](auto zero) {
        using Sum = decltype(zero);
        RunInTwoHalves(h, 1, 2, [&](int begin, int end) {
            std::vector<Sum> down(span);
            for (int y = begin; y < end; ++y) {
                std::fill(down.begin(), down.end(), Sum(0));
                for (int dy = 0; dy < factor; ++dy) {
                    const uchar* p = full.ptr<uchar>(y * factor + dy);
                    Sum* d = down.data();
                    for (size_t i = 0; i < span; ++i) d[i] = Sum(d[i] + p[i]);
                }
                uchar* o = out.ptr<uchar>(y);
                const Sum* c = down.data();
                for (int x = 0; x < w; ++x, o += 4) {
                    std::uint32_t b = 0, g = 0, r = 0;
                    for (int dx = 0; dx < factor; ++dx, c += 4) {
                        b += c[0];
                        g += c[1];
                        r += c[2];
                    }
                    const std::uint32_t half = std::uint32_t(area / 2), a = std::uint32_t(area);
                    o[0] = uchar((b + half) / a);
                    o[1] = uchar((g + half) / a);
                    o[2] = uchar((r + half) / a);
                    o[3] = 255;
                }
            }
        });
    };
    if (factor <= 257)
        reduce(std::uint16_t(0));
    else
        reduce(std::uint32_t(0));
    return out;
}

// The previous chart reduced, kept for the next registration against it: a batch registers
// every chart of an archive against one template. Read only, so shared as it is.
cv::Mat ReducedPrevious(const QImage& image, const cv::Mat& full, int factor)
{
    static std::mutex mutex;
    static qint64 keptKey = 0;
    static int keptFactor = 0;
    static cv::Mat kept;
    const qint64 key = image.cacheKey();
    {
        const std::lock_guard<std::mutex> lock(mutex);
        if (!kept.empty() && keptKey == key && keptFactor == factor) return kept;
    }
    cv::Mat reduced = Reduce(full, factor);
    const std::lock_guard<std::mutex> lock(mutex);
    keptKey = key;
    keptFactor = factor;
    kept = reduced;
    return reduced;
}

cv::Mat PadTo(const cv::Mat& m, cv::Size size)
{
    if (m.size() == size) return m;
    cv::Mat out;
    cv::copyMakeBorder(m, out, 0, size.height - m.rows, 0, size.width - m.cols, cv::BORDER_CONSTANT, 0);
    return out;
}

// The 2 x 3 map of one level in the terms of another `ratio` times as fine, pixel centres kept.
cv::Mat Rescale(const cv::Mat& w, double ratio, double centreShift)
{
    cv::Mat out = w.clone();
    const double a = w.at<double>(0, 0), b = w.at<double>(0, 1), c = w.at<double>(1, 0), d = w.at<double>(1, 1);
    out.at<double>(0, 2) = w.at<double>(0, 2) * ratio + centreShift - (a + b) * centreShift;
    out.at<double>(1, 2) = w.at<double>(1, 2) * ratio + centreShift - (c + d) * centreShift;
    return out;
}

bool Align(const cv::Mat& templ, const cv::Mat& input, cv::Mat& warp, double& score, int iterations, double eps)
{
    cv::Mat w32;
    warp.convertTo(w32, CV_32F);
    try {
        score = cv::findTransformECC(templ, input, w32, cv::MOTION_AFFINE,
                                     cv::TermCriteria(cv::TermCriteria::COUNT + cv::TermCriteria::EPS, iterations, eps),
                                     cv::noArray(), 5);
    } catch (const cv::Exception&) {
        return false;
    }
    w32.convertTo(warp, CV_64F);
    return std::isfinite(score);
}

// ---- the crossing near a point, at full resolution ----

struct Crossing {
    QPointF At;
    double ValueStrength = 0, TimeStrength = 0; ///< the two lines' profile peaks
};

struct LineProfile {
    std::vector<double> Bins; // index k: offset k - half along the normal
    int Half = 0;
};

// The offset of the strongest line within `reach` of 0 in a profile, sub-pixel (the centroid of
// its part above half its height), and its height above the profile's median.
std::optional<std::pair<double, double>> PeakNear(const LineProfile& p, int reach)
{
    std::vector<double> sorted = p.Bins;
    std::nth_element(sorted.begin(), sorted.begin() + std::ptrdiff_t(sorted.size() / 2), sorted.end());
    const double floor = sorted[sorted.size() / 2];
    int best = -1;
    for (int k = p.Half - reach; k <= p.Half + reach; ++k) {
        if (k < 1 || k + 1 >= int(p.Bins.size())) continue;
        if (best < 0 || p.Bins[size_t(k)] > p.Bins[size_t(best)]) best = k;
    }
    if (best < 0) return std::nullopt;
    const double top = p.Bins[size_t(best)] - floor;
    if (top <= 0) return std::nullopt;
    // Not a line here, only the flank of one beyond the reach.
    if (best == p.Half - reach || best == p.Half + reach) {
        const int out = best == p.Half - reach ? best - 1 : best + 1;
        if (out >= 0 && out < int(p.Bins.size()) && p.Bins[size_t(out)] > p.Bins[size_t(best)]) return std::nullopt;
    }
    double sw = 0, swk = 0;
    for (int dir : {-1, 1}) {
        for (int k = dir < 0 ? best : best + 1; k >= 0 && k < int(p.Bins.size()); k += dir) {
            const double v = p.Bins[size_t(k)] - floor;
            if (v < 0.5 * top) break;
            sw += v;
            swk += v * k;
        }
    }
    return std::make_pair(swk / sw - p.Half, top);
}

// Where the value line along `u` and the time line along `v` cross near `p0` in `image`: each
// line's offset from p0 read from the grid colour's profile across it.
std::optional<Crossing> FindCrossing(const QImage& image, const GridInk& g, QPointF p0, QPointF u, QPointF v, int half,
                                     int reach)
{
    const auto unit = [](QPointF d) {
        const double n = std::hypot(d.x(), d.y());
        return n > 0 ? d / n : QPointF(1, 0);
    };
    u = unit(u);
    v = unit(v);
    const QPointF nu(-u.y(), u.x()), nv(-v.y(), v.x());
    const double det = nu.x() * nv.y() - nu.y() * nv.x();
    if (std::fabs(det) < 0.3) return std::nullopt; // the lines too near parallel to cross cleanly

    Crossing c;
    QPointF at = p0;
    // Each pass starts where the last found the crossing: the lines' directions, known only
    // roughly, cost less the nearer it starts.
    for (int pass = 0; pass < 3; ++pass) {
        const int r = pass == 0 ? reach : std::max(2, reach / 3);
        LineProfile pu{std::vector<double>(size_t(2 * half + 1), 0.0), half};
        LineProfile pv = pu;
        const int cx = int(std::lround(at.x())), cy = int(std::lround(at.y()));
        if (cx - half < 0 || cy - half < 0 || cx + half >= image.width() || cy + half >= image.height())
            return std::nullopt;
        for (int y = cy - half; y <= cy + half; ++y) {
            const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = cx - half; x <= cx + half; ++x) {
                const QRgb q = line[x];
                const float w = GridWeight(g, float(qBlue(q)), float(qGreen(q)), float(qRed(q)));
                if (w <= 0) continue;
                const double dx = x - at.x(), dy = y - at.y();
                // Spread over the two nearest bins by the fractional offset.
                for (auto [prof, n] : {std::pair{&pu, nu}, std::pair{&pv, nv}}) {
                    const double o = dx * n.x() + dy * n.y() + half;
                    const int k = int(std::floor(o));
                    const double f = o - k;
                    if (k >= 0 && k < int(prof->Bins.size())) prof->Bins[size_t(k)] += w * (1 - f);
                    if (k + 1 >= 0 && k + 1 < int(prof->Bins.size())) prof->Bins[size_t(k + 1)] += w * f;
                }
            }
        }
        const auto a = PeakNear(pu, r);
        const auto b = PeakNear(pv, r);
        if (!a || !b) return std::nullopt;
        // at + q with nu·q = a, nv·q = b.
        const double qx = (a->first * nv.y() - b->first * nu.y()) / det;
        const double qy = (nu.x() * b->first - nv.x() * a->first) / det;
        at += QPointF(qx, qy);
        c.ValueStrength = a->second;
        c.TimeStrength = b->second;
    }
    c.At = at;
    return c;
}

QPointF ToQ(TPoint p)
{
    return QPointF(p.X, p.Y);
}

// The directions of the value line and the time line through the pick: the row's chord for the
// one, the chord between the neighbouring rows' picks on the same side for the other.
std::pair<QPointF, QPointF> LineDirections(const std::vector<TCalibrationRow>& rows, size_t r, bool right)
{
    const TCalibrationRow& row = rows[r];
    QPointF u(1, 0);
    if (row.LeftPicked && row.RightPicked && !(row.Left == row.Right)) u = ToQ(row.Right) - ToQ(row.Left);
    // Neighbours on the same side, by height.
    const TPoint me = right ? row.Right : row.Left;
    std::optional<TPoint> above, below;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (i == r || !(right ? rows[i].RightPicked : rows[i].LeftPicked)) continue;
        const TPoint p = right ? rows[i].Right : rows[i].Left;
        if (p.Y < me.Y && (!above || p.Y > above->Y)) above = p;
        if (p.Y > me.Y && (!below || p.Y < below->Y)) below = p;
    }
    QPointF v(-u.y(), u.x());
    if (above && below)
        v = ToQ(*below) - ToQ(*above);
    else if (above)
        v = ToQ(me) - ToQ(*above);
    else if (below)
        v = ToQ(*below) - ToQ(me);
    return {u, v};
}

QString Plain(RegistrationRefusal r, int detail = 0, int of = 0)
{
    switch (r) {
    case RegistrationRefusal::None:
        return {};
    case RegistrationRefusal::NoPicks:
        return QStringLiteral("No picks to propose: the previous chart has no picked intersection.");
    case RegistrationRefusal::BlankPrevious:
        return QStringLiteral("No picks proposed: no printed grid was found on the previous chart.");
    case RegistrationRefusal::BlankPage:
        return QStringLiteral("No picks proposed: no printed grid was found on this image (a blank page?).");
    case RegistrationRefusal::QuarterTurned:
        return QStringLiteral("No picks proposed: this image lies a quarter turn from the previous chart. "
                              "Turn it upright (View menu) and propose again.");
    case RegistrationRefusal::WeakCorrelation:
        return QStringLiteral("No picks proposed: this image's grid does not match the previous chart's "
                              "well enough to be trusted.");
    case RegistrationRefusal::OtherForm:
        return QStringLiteral("No picks proposed: %1 of the %2 intersections are not where the previous "
                              "chart has them (a different chart form?).")
            .arg(detail)
            .arg(of);
    }
    return {};
}

ChartRegistration Refuse(RegistrationRefusal r, double score = 0, int detail = 0, int of = 0)
{
    ChartRegistration out;
    out.Refusal = r;
    out.Message = Plain(r, detail, of);
    out.Score = score;
    return out;
}

} // namespace

double ChartTransform::Scale() const
{
    return std::sqrt(std::fabs(M[0] * M[4] - M[1] * M[3]));
}

double ChartTransform::RotationDegrees() const
{
    return std::atan2(M[3] - M[1], M[0] + M[4]) * 180.0 / std::numbers::pi;
}

ChartRegistration RegisterChart(const QImage& previousImage, const std::vector<TCalibrationRow>& rows,
                                const QImage& nextImage)
{
    int pickCount = 0;
    for (const TCalibrationRow& r : rows) pickCount += int(r.LeftPicked) + int(r.RightPicked);
    if (pickCount == 0) return Refuse(RegistrationRefusal::NoPicks);
    if (previousImage.isNull() || previousImage.width() < 64 || previousImage.height() < 64)
        return Refuse(RegistrationRefusal::BlankPrevious);
    if (nextImage.isNull() || nextImage.width() < 64 || nextImage.height() < 64)
        return Refuse(RegistrationRefusal::BlankPage);

    const QImage prevRgb = AsRgb32(previousImage), nextRgb = AsRgb32(nextImage);
    const cv::Mat prevFull = Wrap(prevRgb), nextFull = Wrap(nextRgb);

    // One factor for both, so the two copies are alike.
    const double largest = std::max(double(prevFull.cols) * prevFull.rows, double(nextFull.cols) * nextFull.rows);
    const int factor = std::max(1, int(std::lround(std::sqrt(largest / kAlignPixels))));
    const cv::Mat prevSmall = ReducedPrevious(prevRgb, prevFull, factor), nextSmall = Reduce(nextFull, factor);
    const GridInk prevInk = FindGridInk(prevSmall), nextInk = FindGridInk(nextSmall);
    if (!prevInk.Found) return Refuse(RegistrationRefusal::BlankPrevious);
    if (!nextInk.Found) return Refuse(RegistrationRefusal::BlankPage);

    // A chart noticeably longer than high arrives higher than long: turned by a quarter.
    const double prevAspect = std::log(double(prevFull.cols) / prevFull.rows);
    const double nextAspect = std::log(double(nextFull.cols) / nextFull.rows);
    if (std::fabs(prevAspect) > 0.2 && std::fabs(nextAspect + prevAspect) < std::fabs(nextAspect - prevAspect))
        return Refuse(RegistrationRefusal::QuarterTurned);

    const cv::Size common(std::max(prevSmall.cols, nextSmall.cols), std::max(prevSmall.rows, nextSmall.rows));
    const cv::Mat prevMask = PadTo(GridMask(prevSmall, prevInk), common);
    const cv::Mat nextMask = PadTo(GridMask(nextSmall, nextInk), common);

    // Coarse: the printed area as a blur, found by correlation over every shift up to a fifth of
    // the chart (phase correlation whitens the spectrum and so locks onto the grid's period).
    cv::Mat prevCoarse, nextCoarse;
    cv::resize(prevMask, prevCoarse, cv::Size(), 1.0 / kCoarseFactor, 1.0 / kCoarseFactor, cv::INTER_AREA);
    cv::resize(nextMask, nextCoarse, cv::Size(), 1.0 / kCoarseFactor, 1.0 / kCoarseFactor, cv::INTER_AREA);
    cv::GaussianBlur(prevCoarse, prevCoarse, cv::Size(0, 0), 1.5);
    cv::GaussianBlur(nextCoarse, nextCoarse, cv::Size(0, 0), 1.5);
    const int mx = prevCoarse.cols / 5, my = prevCoarse.rows / 5;
    cv::Mat nextPadded, shifts;
    cv::copyMakeBorder(nextCoarse, nextPadded, my, my, mx, mx, cv::BORDER_CONSTANT, 0);
    cv::matchTemplate(nextPadded, prevCoarse, shifts, cv::TM_CCOEFF_NORMED);
    double response = 0;
    cv::Point best;
    cv::minMaxLoc(shifts, nullptr, &response, nullptr, &best);
    const cv::Point2d shift(best.x - mx, best.y - my);
    cv::Mat warp = (cv::Mat_<double>(2, 3) << 1, 0, shift.x, 0, 1, shift.y);
    double score = 0;
    if (!Align(prevCoarse, nextCoarse, warp, score, 60, 1e-4))
        return Refuse(RegistrationRefusal::WeakCorrelation, score);

    // Fine: the lines themselves.
    const double coarseCentre = (kCoarseFactor - 1) / 2.0;
    warp = Rescale(warp, kCoarseFactor, coarseCentre);
    if (!Align(prevMask, nextMask, warp, score, 50, 1e-5)) return Refuse(RegistrationRefusal::WeakCorrelation, score);
    if (score < kMinScore) return Refuse(RegistrationRefusal::WeakCorrelation, score);

    ChartRegistration out;
    out.Score = score;
    const cv::Mat full = Rescale(warp, factor, (factor - 1) / 2.0);
    for (int i = 0; i < 6; ++i) out.Transform.M[size_t(i)] = full.at<double>(i / 3, i % 3);
    const ChartTransform& t = out.Transform;
    if (!std::all_of(t.M.begin(), t.M.end(), [](double v) { return std::isfinite(v); }))
        return Refuse(RegistrationRefusal::WeakCorrelation, score);
    const double shear = std::hypot(t.M[0] - t.M[4], t.M[1] + t.M[3]) / 2;
    if (std::fabs(t.RotationDegrees()) > kMaxTurnDegrees || std::fabs(t.Scale() - 1) > kMaxScaleOff ||
        shear > kMaxShear)
        return Refuse(RegistrationRefusal::WeakCorrelation, score);

    // Snap: each previous crossing (found again where it was picked) mapped and found in the new scan.
    // The search reaches past what the fine level resolves; the window stays inside one cell.
    const int reach = std::max(4, int(std::ceil(0.75 * factor)));
    const int half = std::max(12, 3 * reach);
    const auto mapVector = [&t](QPointF d) {
        return QPointF(t.M[0] * d.x() + t.M[1] * d.y(), t.M[3] * d.x() + t.M[4] * d.y());
    };
    struct Found {
        ProposedPick Pick;
        std::optional<Crossing> Before, After;
    };
    std::vector<Found> found;
    for (size_t r = 0; r < rows.size(); ++r) {
        for (bool right : {false, true}) {
            if (!(right ? rows[r].RightPicked : rows[r].LeftPicked)) continue;
            const auto [u, v] = LineDirections(rows, r, right);
            const QPointF picked = ToQ(right ? rows[r].Right : rows[r].Left);
            Found f;
            f.Before = FindCrossing(prevRgb, prevInk, picked, u, v, half, reach);
            f.Pick.Row = int(r);
            f.Pick.Right = right;
            f.Pick.Mapped = t.Map(f.Before ? f.Before->At : picked);
            f.After = FindCrossing(nextRgb, nextInk, f.Pick.Mapped, mapVector(u), mapVector(v), half, reach);
            found.push_back(f);
        }
    }
    // A crossing is clear when both its lines keep as much of their strength from the previous
    // chart as the clearer crossings do: a fainter scan weakens all of them alike, a line that is
    // not there leaves only noise.
    const auto upperQuartile = [](std::vector<double> v) {
        if (v.empty()) return 0.0;
        std::sort(v.begin(), v.end());
        return v[(3 * (v.size() - 1)) / 4];
    };
    std::vector<double> valueKept, timeKept;
    for (const Found& f : found)
        if (f.Before && f.After) {
            valueKept.push_back(f.After->ValueStrength / f.Before->ValueStrength);
            timeKept.push_back(f.After->TimeStrength / f.Before->TimeStrength);
        }
    const double valueTypical = upperQuartile(valueKept), timeTypical = upperQuartile(timeKept);
    int lost = 0;
    for (Found& f : found) {
        const bool clear =
            f.After && (!f.Before || (f.After->ValueStrength > 0.4 * valueTypical * f.Before->ValueStrength &&
                                      f.After->TimeStrength > 0.4 * timeTypical * f.Before->TimeStrength));
        if (!clear) {
            ++lost;
            continue;
        }
        f.Pick.At = TPoint{int(std::lround(f.After->At.x())), int(std::lround(f.After->At.y()))};
        f.Pick.Residual = std::hypot(f.After->At.x() - f.Pick.Mapped.x(), f.After->At.y() - f.Pick.Mapped.y());
        out.Picks.push_back(f.Pick);
    }
    if (lost > pickCount / 10) return Refuse(RegistrationRefusal::OtherForm, score, lost, pickCount);
    out.Trusted = true;
    return out;
}

int AcceptProposedPicks(const ChartRegistration& registration, std::vector<TCalibrationRow>& rows)
{
    if (!registration.Trusted) return 0;
    int set = 0;
    for (const ProposedPick& p : registration.Picks) {
        if (p.Row < 0 || size_t(p.Row) >= rows.size()) continue;
        TCalibrationRow& row = rows[size_t(p.Row)];
        (p.Right ? row.Right : row.Left) = p.At;
        (p.Right ? row.RightPicked : row.LeftPicked) = true;
        ++set;
    }
    return set;
}
