#pragma once
// How much a pixel looks like the printed grid, asked of every pixel the printed value and time
// lines are looked for in: the colours' terms are worked out once.
#include "platform/TColor.h"
#include "trace/ColorDistance.h"

#include <array>
#include <cstddef>

/// SquaredColorDistance from one colour, its terms tabled by channel value: the same sums in
/// the same order, without working out the weights of the red mean at every pixel.
class DistanceFrom {
public:
    explicit DistanceFrom(TColor k)
    {
        for (int v = 0; v < 256; ++v) {
            const float rmean = static_cast<float>(v + Red(k)) * 0.5f;
            const int dR = v - Red(k), dG = v - Green(k), dB = v - Blue(k);
            red_[size_t(v)] = static_cast<float>(dR * dR) * (2.0f + rmean * 0.00390625f);
            green_[size_t(v)] = static_cast<float>(dG * dG) * 4.0f;
            blue_[size_t(v)] = static_cast<float>(dB * dB);
            blueWeight_[size_t(v)] = 2.0f + (255.0f - rmean) * 0.00390625f;
        }
    }

    float operator()(TColor c) const
    {
        const size_t r = size_t(Red(c));
        return (blue_[size_t(Blue(c))] * blueWeight_[r] + red_[r]) + green_[size_t(Green(c))];
    }

private:
    std::array<float, 256> red_, green_, blue_, blueWeight_; // blue's weight by the pixel's red
};

// How much a pixel looks like the print: how far it lies from the paper's colour towards the
// grid's (0.5 for a pixel half covered by a thin line), 0 off that way (the pen, a stain) or
// nearer the ink's colour than the grid's. Ink of the grid's own colour makes every pixel 0:
// such a print cannot be told from the pen. The colours' own terms are worked out once: this
// is asked of every pixel a line is looked for in.
class PrintColours {
public:
    PrintColours(TColor back, TColor grid, TColor ink)
        : back_(back), fromBack_(back), fromGrid_(grid), fromInk_(ink), ar_(Red(grid) - Red(back)),
          ag_(Green(grid) - Green(back)), ab_(Blue(grid) - Blue(back)), axis_(ar_ * ar_ + ag_ * ag_ + ab_ * ab_),
          offLimit_(0.35 * 0.35 * axis_)
    {
    }

    double GridLikeness(TColor c) const
    {
        const int pr = Red(c) - Red(back_), pg = Green(c) - Green(back_), pb = Blue(c) - Blue(back_);
        const int along = pr * ar_ + pg * ag_ + pb * ab_;
        // Most pixels are paper: nothing more to weigh.
        if (axis_ <= 0 || along <= 0) return 0;
        const double t = double(along) / axis_;
        const double off = double(pr * pr + pg * pg + pb * pb) - t * t * axis_; // squared distance from the way
        if (off > offLimit_) return 0;
        if (RootNotAbove(fromInk_(c), fromGrid_(c))) return 0;
        return std::min(t, 1.0);
    }

    /// GridLikeness(c) where it is over 0.25 (a row of a stroke), else at most 0.25: most pixels
    /// are told apart from a stroke's without the division.
    double StrokeWeight(TColor c) const
    {
        const int along = (Red(c) - Red(back_)) * ar_ + (Green(c) - Green(back_)) * ag_ + (Blue(c) - Blue(back_)) * ab_;
        // along / axis <= 1/4 exactly: its rounded quotient is no more.
        if (4 * along <= axis_) return 0;
        return GridLikeness(c);
    }

    /// Nearer the ink's colour than the paper's.
    bool Inky(TColor c) const { return !RootNotAbove(fromBack_(c), fromInk_(c)); }

private:
    TColor back_;
    DistanceFrom fromBack_, fromGrid_, fromInk_;
    int ar_, ag_, ab_, axis_;
    double offLimit_;
};
