#pragma once
// A small picture of raster pixels shown enlarged, a crosshair on the middle one.
#include <QElapsedTimer>
#include <QImage>
#include <QTimer>
#include <QWidget>

class TMagnifierView : public QWidget {
    Q_OBJECT
public:
    /// Shows (2·radius + 1)² pixels, each `zoom` × `zoom` screen pixels, inside a 1-pixel frame.
    TMagnifierView(int radius, int zoom, QWidget* parent = nullptr);

    int Radius() const { return radius_; }
    int Zoom() const { return zoom_; }
    /// The patch to show; its middle pixel gets the crosshair. Repaints only this widget, at
    /// most once a screen frame; the last patch set is always painted.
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
    QElapsedTimer sincePaint_;
    QTimer pending_; // the repaint held back until a frame has passed
};
