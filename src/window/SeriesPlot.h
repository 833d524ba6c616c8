#pragma once
// The series drawn against time beside the chart, where a spike, a jump or a lost stretch shows
// at a glance. A view only: it is handed the points and says which one was clicked.
//
// Painted by hand rather than with Qt Charts: the plot needs gaps, per-point colours, a time
// mark that follows the pointer at every mouse move and a click that names a point, all of which
// are a few lines here and would be worked around in a chart library; it also keeps the package
// free of one more Qt module.
#include "series/SeriesPoints.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class TSeriesPlot : public QWidget {
    Q_OBJECT
public:
    explicit TSeriesPlot(QWidget* parent = nullptr);

    /// What the plot shows: the series (a pluviogram's accumulated rainfall, with the rain of
    /// each step below it) and the calibration rows' values as light lines.
    void SetSeries(std::vector<SeriesPoint> points, bool pluviogram, std::vector<float> rowValues);
    /// Marks time `t` with a vertical line; nothing takes the mark away.
    void MarkTime(std::optional<TDateTime> t);
    /// Rings point `index`; -1 rings none.
    void SelectPoint(int index);

    const std::vector<SeriesPoint>& Points() const { return points_; }
    /// The rain of each step as plotted under a pluviogram's series (empty for other charts).
    const std::vector<double>& StepRain() const { return stepRain_; }
    std::optional<TDateTime> MarkedTime() const { return markedTime_; }
    int SelectedPoint() const { return selected_; }

    /// Where point `index` is drawn, in the plot's own coordinates; nothing for a gap or an
    /// index out of range.
    std::optional<QPointF> PointPosition(int index) const;
    /// The point drawn nearest `at` within a few pixels; -1 when none is that near.
    int PointAt(QPointF at) const;

    /// A point was clicked.
    std::function<void(int index)> OnPointChosen;

    /// The colour of a point obtained in this way (the export's Meta names the same ways).
    static QColor SourceColor(PointSource source);

    QSize sizeHint() const override { return {480, 220}; }
    QSize minimumSizeHint() const override { return {160, 90}; }

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    /// The value panel's and the step-rain panel's rectangles, and the ranges they show.
    struct Layout {
        QRectF Values, Rain;
        double T0 = 0, T1 = 1, V0 = 0, V1 = 1, RainMax = 1;
    };
    Layout LayoutNow() const;
    double XOf(const Layout& l, TDateTime t) const;

    std::vector<SeriesPoint> points_;
    std::vector<double> stepRain_;
    std::vector<float> rowValues_;
    bool pluviogram_ = false;
    std::optional<TDateTime> markedTime_;
    int selected_ = -1;
};
