#pragma once
// What a follower needs from the window it runs in: the display it reads and draws on, the
// progress, a turn of the event loop, and the ways a trace ends. The window implements it;
// tests and benchmarks run the same followers on a plain raster.
#include "platform/Canvas.h"
#include "platform/TColor.h"

#include <QImage>

#include <string>

/// Read access to the display raster's rows. Valid until the next drawing or turn of the
/// event loop, which may replace the raster: fetch it afresh at every step.
struct TraceRaster {
    const uchar* Bits = nullptr;
    qsizetype BytesPerLine = 0;
    int Width = 0, Height = 0;

    /// The colour at (x, y); black outside the raster.
    TColor Pixel(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= Width || y >= Height) return 0;
        return QRgbToColor(reinterpret_cast<const QRgb*>(Bits + qsizetype(y) * BytesPerLine)[x]);
    }

    /// Reads `image` in place (no copy, no detach); RGB32 only, anything else reads as empty.
    static TraceRaster Of(const QImage* image)
    {
        TraceRaster r;
        if (!image || image->isNull() || image->format() != QImage::Format_RGB32) return r;
        r.Bits = image->constBits();
        r.BytesPerLine = image->bytesPerLine();
        r.Width = image->width();
        r.Height = image->height();
        return r;
    }
};

class TraceHost {
public:
    virtual ~TraceHost() = default;
    /// The display canvas: the raster the follower reads and the traced line is drawn on.
    virtual Canvas& Display() = 0;
    /// The progress bar's position and "Progress: n%" beside it.
    virtual void SetProgress(int percent) = 0;
    /// The column just traced, in the hidden column label.
    virtual void ShowColumn(int x) = 0;
    /// One turn of the event loop: the drawing shows, "Cancel Scan" can be pressed.
    virtual void ProcessEvents() = 0;
    /// One line of "DummyFile.txt".
    virtual void Diagnostic(const std::string& line) = 0;
    /// A cancel was seen: the progress back to 0, the default cursor.
    virtual void TraceCancelled() = 0;
    /// The lost-trace message, then the scan's panel, timer and cursor put away.
    virtual void TraceLost() = 0;
    /// The series is complete: the time readout's panel and the spreadsheet view offered.
    virtual void TraceFinished() = 0;
};
