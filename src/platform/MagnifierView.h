#pragma once
// A small picture of raster pixels shown enlarged, a crosshair on the middle one.
#include <QImage>
#include <QWidget>

class TMagnifierView : public QWidget {
    Q_OBJECT
public:
    /// Shows (2·radius + 1)² pixels, each `zoom` × `zoom` screen pixels, inside a 1-pixel frame.
    TMagnifierView(int radius, int zoom, QWidget* parent = nullptr);

    int Radius() const { return radius_; }
    int Zoom() const { return zoom_; }
    /// The patch to show; its middle pixel gets the crosshair. Repaints only this widget.
    void SetPatch(const QImage& patch);
    const QImage& Patch() const { return patch_; }
    /// Where the middle pixel is drawn, in this widget's coordinates.
    QRect CrosshairRect() const;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    int radius_;
    int zoom_;
    QImage patch_;
};
