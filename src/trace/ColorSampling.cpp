#include "trace/ColorSampling.h"

#include "platform/TextFormat.h"
#include "trace/ColorDistance.h"

#include <QFile>
#include <fmt/format.h>

#include <algorithm>
#include <string>

TColor SampleMeanColor(const Canvas& canvas, int x, int y)
{
    int sumR = 0, sumG = 0, sumB = 0;
    for (int yy = y - 5; yy <= y + 5; ++yy) {
        for (int xx = x - 5; xx <= x + 5; ++xx) {
            const TColor c = canvas.Pixels(xx, yy);
            sumR += Red(c);
            sumG += Green(c);
            sumB += Blue(c);
        }
    }
    return RGBToColor(sumR / 121, sumG / 121, sumB / 121);
}

TColor SampleInkColor(const Canvas& canvas, TColor backColor, int x, int y)
{
    float best = -1e10f;
    int bestX = x - 10, bestY = y - 10;
    for (int xx = x - 10; xx <= x + 10; ++xx) {
        for (int yy = y - 10; yy <= y + 10; ++yy) {
            const float d = ColorDistance(backColor, canvas.Pixels(xx, yy));
            if (d > best) {
                best = d;
                bestX = xx;
                bestY = yy;
            }
        }
    }
    return canvas.Pixels(bestX, bestY);
}

float PaperGridMixDistance(TColor c, TColor paper, TColor grid)
{
    constexpr int kSteps = 32;
    float best = ColorDistance(c, paper);
    for (int i = 1; i <= kSteps; ++i) {
        auto mix = [i](int a, int b) { return a + ((b - a) * i + kSteps / 2) / kSteps; };
        const TColor m = RGBToColor(mix(Red(paper), Red(grid)), mix(Green(paper), Green(grid)), mix(Blue(paper), Blue(grid)));
        best = std::min(best, ColorDistance(c, m));
    }
    return best;
}

TColor SampleInkColor(const Canvas& canvas, TColor backColor, TColor gridColor, int x, int y)
{
    const TColor leastLikePaper = SampleInkColor(canvas, backColor, x, y);
    if (gridColor == backColor) return leastLikePaper;
    // Noise and the blur of the printed lines stand a little off the paper-grid mixes too: ink
    // stands well clear of them.
    const float clear = std::max(24.0f, 0.1f * ColorDistance(gridColor, backColor));
    if (PaperGridMixDistance(leastLikePaper, backColor, gridColor) >= clear) return leastLikePaper;
    // The pixel least like the paper is a printed line: look for ink beside it.
    float best = -1;
    int bestX = x - 10, bestY = y - 10;
    for (int xx = x - 10; xx <= x + 10; ++xx) {
        for (int yy = y - 10; yy <= y + 10; ++yy) {
            const float d = PaperGridMixDistance(canvas.Pixels(xx, yy), backColor, gridColor);
            if (d > best) {
                best = d;
                bestX = xx;
                bestY = yy;
            }
        }
    }
    return best >= clear ? canvas.Pixels(bestX, bestY) : leastLikePaper;
}

bool InkStandsApart(TColor c, TColor paper, TColor grid)
{
    const float clear = std::max(24.0f, 0.1f * ColorDistance(grid, paper));
    return ColorDistance(c, paper) >= clear && (grid == paper || PaperGridMixDistance(c, paper, grid) >= clear);
}

bool InkSeparableFromGrid(TColor ink, TColor paper, TColor grid)
{
    return ColorDistance(ink, grid) >= 0.2f * std::max(ColorDistance(ink, paper), ColorDistance(grid, paper));
}

TPoint FindInkCenter(Canvas& canvas, TColor backColor, int x, int y, const QString& csvPath,
                     const std::function<void()>& repaintSwatches)
{
    constexpr int half = 8;
    canvas.Pen.Color = clBlack;
    canvas.Pen.Width = 1;

    // A diagnostic file that cannot be written does not stop the snap.
    QFile file(csvPath);
    const bool writing = file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    std::string text;

    long long rowSum = 0;
    for (int xx = x - half; xx < x + half; ++xx) {
        float best = -10.0f;
        int bestRow = y - half;
        for (int yy = y - half; yy < y + half; ++yy) {
            const float d = ColorDistance(backColor, canvas.Pixels(xx, yy));
            text += FormatSingleSci(d);
            text += ',';
            if (d > best) {
                best = d;
                bestRow = yy;
            }
        }
        text += '\n';
        rowSum += bestRow;
    }
    const int cy = RoundHalfEven(static_cast<double>(rowSum) * 0.0625);

    long long columnSum = 0;
    for (int yy = y - half; yy < y + half; ++yy) {
        float best = -10.0f;
        int bestColumn = x - half;
        for (int xx = x - half; xx < x + half; ++xx) {
            const float d = ColorDistance(backColor, canvas.Pixels(xx, yy));
            if (d > best) {
                best = d;
                bestColumn = xx;
            }
        }
        columnSum += bestColumn;
    }
    const int cx = RoundHalfEven(static_cast<double>(columnSum) * 0.0625);

    text += fmt::format("XCenter, YCenter= ,{}\n", cx);
    text += fmt::format("XCenter, YCenter= ,{}\n", cy);
    if (writing) {
        file.write(text.data(), static_cast<qint64>(text.size()));
        file.close();
    }

    if (repaintSwatches) repaintSwatches();
    return TPoint{cx, cy};
}
