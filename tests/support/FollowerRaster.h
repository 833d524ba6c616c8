#pragma once
// Small rasters whose every pixel is known, for the two trace followers: white paper, black ink,
// a red grid, and a fixture that sets a follower off on them with its trace log open.
#include "ArcGlobalsGuard.h"
#include "TempDir.h"
#include "platform/DateTime.h"
#include "platform/TColor.h"
#include "state/ChartState.h"
#include "trace/FollowState.h"

#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <string>

// Distances between the three (rounded as the log writes them): paper-ink 765, paper-grid 625,
// grid-ink 403.
inline constexpr TColor kPaper = RGBToColor(255, 255, 255);
inline constexpr TColor kInk = RGBToColor(0, 0, 0);
inline constexpr TColor kGrid = RGBToColor(255, 0, 0);

inline const TDateTime kLeft = EncodeDateTime(2024, 3, 4, 9, 0);

inline QImage Paper(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(ColorToQRgb(kPaper));
    return img;
}

inline void Put(QImage& img, int x, int y, TColor c) { img.setPixel(x, y, ColorToQRgb(c)); }

class FollowerTest : public TempDirTest {
protected:
    // Every follower chart's clock: times from kLeft, a sample every 15 minutes.
    void SetUp() override
    {
        TempDirTest::SetUp();
        s.LeftTime = kLeft;
        s.StartTime = kLeft;
        s.IntervalMinutes = 15;
        s.TraceTime = 0;
    }

    // The state as the start of a trace leaves it: one point at (x, y), the window there, the log
    // open. Each follower's fixture adds what its own entry sets.
    void StartTrace(TFollowState& f, const QImage& img, int x, int y, int followMode, int chartType, bool named)
    {
        s.StartX = x;
        s.EndX = img.width() - 1;
        s.SearchY = y;
        s.NextTime = s.StartTime + s.IntervalMinutes * OneMinute;
        s.DataCount = 1;
        s.DataPoints.assign(1, TPoint{x, y});
        s.DataTimes.assign(1, s.StartTime);
        s.DataValues.assign(1, 0.0f);
        s.FirstPass = true;
        s.TrailCount = 0;
        s.FollowMode = followMode;
        f.TraceColor = kInk;
        f.BackColor = kPaper;
        f.GridColor = kGrid;
        f.MarkColor = RGBToColor(0, 255, 0);
        f.ChartType = chartType;
        f.Pluviogram = chartType == 3;
        f.NamedLineColor = named;
        f.X = x;
        QString error;
        ASSERT_TRUE(f.Log.Open(Path(QStringLiteral("Distances.csv")), error)) << error.toStdString();
    }

    std::string LogText(TFollowState& f)
    {
        f.Log.Close();
        QFile file(Path(QStringLiteral("Distances.csv")));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll().toStdString();
    }

    ArcGlobalsGuard arc;
    TChartState s;
};
