// The one main of the benchmark binary: an offscreen application, as the program has one.
#include "BenchSupport.h"
#include "platform/ImageLimits.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <clocale>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    ConfigureImageAllocationLimit();
    if (argc == 3 && std::strcmp(argv[1], kSessionPeakChildFlag) == 0)
        return RunSessionPeakChild(QString::fromLocal8Bit(argv[2]));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ReleaseBenchScenes();
    return 0;
}
