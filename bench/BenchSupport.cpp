#include "BenchSupport.h"

#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace {

struct LargeBarogram {
    QTemporaryDir Dir;
    QString JpegPath;
    SyntheticChart Truth;

    LargeBarogram()
    {
        if (!Dir.isValid()) Fail("cannot create a temporary folder");
        SyntheticChart chart = RenderSyntheticChart(LargeBarogramOptions());
        JpegPath = Dir.filePath("large_barogram_12000x5000.jpg");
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

LargeBarogram& Instance()
{
    static LargeBarogram instance;
    return instance;
}

} // namespace

SyntheticChartOptions LargeBarogramOptions()
{
    return SyntheticChartOptions().ScaledTo(12000, 5000);
}

const QString& LargeBarogramJpegPath()
{
    return Instance().JpegPath;
}

const SyntheticChart& LargeBarogramTruth()
{
    return Instance().Truth;
}
