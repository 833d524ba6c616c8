#pragma once
// The rasters a chart can make again from its source: the turned bare copy and the display.
// A load drops them while the next chart decodes, so that it holds no more than the old source
// and the new decode, and makes them again, pixel for pixel, when the decode fails.
#include <QImage>

#include <vector>

/// Which turn of the source the bare copy was made as, so that it can be made again.
struct BareOrigin {
    qint64 SourceKey = 0;
    qint64 BareKey = 0;
    int Angle = 0;
    bool Known = false;

    /// `bare` was just made as `source` turned by `angle`.
    void Note(const QImage& source, const QImage& bare, int angle);
    /// `bare` is that turn of `source`, neither of them changed since.
    bool Describes(const QImage& source, const QImage& bare) const;
};

class ReleasedRasters {
public:
    /// Drops `bare` when `origin` describes it as a turn of `source`, and `display` when it is the
    /// bare copy with some pixels drawn over it (those pixels are kept here). Anything else stays.
    void Release(const QImage& source, QImage& bare, QImage& display, const BareOrigin& origin);
    /// Makes again what Release dropped and notes the new bare copy in `origin`. False only when
    /// the memory for it cannot be had.
    bool Restore(const QImage& source, QImage& bare, QImage& display, BareOrigin& origin);

    bool BareReleased() const { return bareAngle_ >= 0; }
    bool DisplayReleased() const { return display_ != DisplayKind::Kept; }
    /// Pixels kept from the display (what was drawn over the bare copy).
    std::size_t KeptPixels() const { return pixels_.size(); }

private:
    enum class DisplayKind { Kept, SharesBare, Drawn };
    struct Run {
        int Y, X, Length;
    };
    bool KeepDrawnPixels(const QImage& bare, const QImage& display);

    int bareAngle_ = -1;
    DisplayKind display_ = DisplayKind::Kept;
    std::vector<Run> runs_;
    std::vector<QRgb> pixels_;
};
