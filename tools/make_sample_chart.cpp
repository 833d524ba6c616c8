// make_sample_chart <outdir>: a barogram to try the program on, with its truth beside it.
#include "SyntheticChart.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>

#include <clocale>
#include <cstdio>
#include <cstdlib>

// Renders the default synthetic chart and writes it as a JPEG, then its truth as UTF-8 text,
// exiting with 2 on wrong usage and 1 when a directory or file cannot be written.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_sample_chart <outdir>\n");
        return 2;
    }
    // Must precede the QGuiApplication, which picks its platform plugin on construction; offscreen
    // needs no display, and a caller's own setting is kept.
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    // After the application object, because Qt's constructor on Unix adopts the environment's
    // locale, which may use a decimal comma.
    std::setlocale(LC_NUMERIC, "C");

    const QDir out(QString::fromLocal8Bit(argv[1]));
    if (!out.exists() && !QDir().mkpath(out.path())) {
        std::fprintf(stderr, "make_sample_chart: cannot create %s\n", argv[1]);
        return 1;
    }
    const SyntheticChart chart = RenderSyntheticChart();
    const QString image = out.filePath("sample_barogram.jpg");
    if (!SaveJpeg(chart, image, 90)) {
        std::fprintf(stderr, "make_sample_chart: cannot write %s\n", qPrintable(image));
        return 1;
    }
    QFile truth(out.filePath("sample_barogram_truth.txt"));
    // QFile buffers writes, so a full disk may only show at the flush.
    if (!truth.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        truth.write(SyntheticChartTruthText(chart).toUtf8()) < 0 || !truth.flush()) {
        std::fprintf(stderr, "make_sample_chart: cannot write %s\n", qPrintable(truth.fileName()));
        return 1;
    }
    return 0;
}
