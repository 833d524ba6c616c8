#include "state/PrintedLines.h"

#include <algorithm>
#include <cmath>

namespace {

// Samples `step` apart from `origin`, read at `at` straight between the two around it; NaN off
// their ends.
double Between(const std::vector<float>& samples, double origin, int step, double at)
{
    if (step <= 0 || samples.empty()) return std::nan("");
    const double j = (at - origin) / step;
    if (!(j >= 0) || j > double(samples.size() - 1)) return std::nan("");
    const size_t a = size_t(std::floor(j)), b = std::min(a + 1, samples.size() - 1);
    const double f = j - double(a);
    return samples[a] + f * (samples[b] - samples[a]);
}

} // namespace

double PrintedValueLines::RowAt(size_t k, double x) const
{
    return k < Lines.size() ? Between(Lines[k].Y, X0, Step, x) : std::nan("");
}

std::optional<double> PrintedValueLines::ValueAt(double x, double y) const
{
    // Lines run from the top (smallest row) down; the pair around y is the first line below it
    // and the one above that.
    for (size_t k = 1; k < Lines.size(); ++k) {
        const double below = RowAt(k, x);
        if (std::isnan(below) || below < y) continue;
        const double above = RowAt(k - 1, x);
        if (std::isnan(above) || above > y || !(below > above)) return std::nullopt;
        const double f = (y - above) / (below - above);
        return Lines[k - 1].Value + f * (Lines[k].Value - Lines[k - 1].Value);
    }
    return std::nullopt;
}

double PrintedTimeLines::ColumnAt(size_t k, double y) const
{
    return k < Lines.size() ? Between(Lines[k].X, Y0, Step, y) : std::nan("");
}

std::optional<PrintedTimeLines::Around> PrintedTimeLines::Bracket(double x, double y) const
{
    // Lines run left to right; the pair around x is the first line right of it and the one before.
    for (size_t k = 1; k < Lines.size(); ++k) {
        const double after = ColumnAt(k, y);
        if (std::isnan(after) || after <= x) continue;
        const double before = ColumnAt(k - 1, y);
        if (std::isnan(before) || before > x || !(after > before)) return std::nullopt;
        return Around{k - 1, k, before, after};
    }
    return std::nullopt;
}
