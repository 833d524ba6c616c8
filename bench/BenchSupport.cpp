#include "BenchSupport.h"

#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

struct LargeChart {
    QTemporaryDir Dir;
    QString JpegPath;
    SyntheticChart Truth;

    LargeChart(const SyntheticChartOptions& options, const char* name)
    {
        if (!Dir.isValid()) Fail("cannot create a temporary folder");
        SyntheticChart chart = RenderSyntheticChart(options);
        JpegPath = Dir.filePath(name);
        if (!SaveJpeg(chart, JpegPath, 90)) Fail("cannot write the large chart");
        chart.Image = QImage();
        Truth = std::move(chart);
    }

    [[noreturn]] static void Fail(const char* what)
    {
        std::fprintf(stderr, "bench fixture: %s\n", what);
        std::exit(1);
    }
};

LargeChart& Barogram()
{
    static LargeChart instance(LargeBarogramOptions(), "large_barogram_12000x5000.jpg");
    return instance;
}

LargeChart& Pluviogram()
{
    static LargeChart instance(LargePluviogramOptions(), "large_pluviogram_12000x5000.jpg");
    return instance;
}

} // namespace

SyntheticChartOptions LargeBarogramOptions()
{
    return SyntheticChartOptions().ScaledTo(12000, 5000);
}

const QString& LargeBarogramJpegPath()
{
    return Barogram().JpegPath;
}

const SyntheticChart& LargeBarogramTruth()
{
    return Barogram().Truth;
}

SyntheticChartOptions LargePluviogramOptions()
{
    SyntheticChartOptions o = SyntheticChartOptions::ForType(SyntheticChartType::Pluviogram).ScaledTo(12000, 5000);
    o.RainStartMm = 0.0;
    o.RainTotalMm = 34.0;
    // The week of steady rain the window's story traces, at full size: a siphon every two days.
    o.Downpour = false;
    o.RainMinutesFrom = 1200;
    o.RainMinutesTo = 2000;
    return o;
}

const QString& LargePluviogramJpegPath()
{
    return Pluviogram().JpegPath;
}

const SyntheticChart& LargePluviogramTruth()
{
    return Pluviogram().Truth;
}

namespace {

std::vector<std::function<void()>>& Releases()
{
    static std::vector<std::function<void()>> releases;
    return releases;
}

} // namespace

void ReleaseBeforeExit(std::function<void()> release)
{
    Releases().push_back(std::move(release));
}

void ReleaseBenchScenes()
{
    auto& releases = Releases();
    while (!releases.empty()) {
        const std::function<void()> release = std::move(releases.back());
        releases.pop_back();
        release();
    }
}
