// The pointer over the chart: position, rubber bands and the calibrated readouts.
#include "shell/PointerReadout.h"

#include "calibration/ChartMapping.h"
#include "platform/TextFormat.h"
#include "shell/uVellum.h"
#include "window/SeriesPlot.h"

#include <QApplication>
#include <QLabel>

QString SeriesReadoutText(std::optional<TDateTime> t, float value)
{
    const QString v = WindowFormat("%6.2f", value);
    if (!t) return QStringLiteral("Value: ") + v;
    return FormatDateTime(QStringLiteral("DD/MM/YYYY hh:mm"), *t) + QStringLiteral(". Value: ") + v;
}

void TForm1::Image1MouseMove(int x, int y)
{
    TChartState& s = State;
    if (!s.ImageLoaded) return;
    s.MouseX = x;
    s.MouseY = y;
    MagnifierPointerAt(x, y);
    // The magnifier shows the display as this move leaves it, rubber bands included, however it ends.
    const struct FollowPointer {
        TForm1& form;
        ~FollowPointer() { form.UpdateMagnifier(true); }
    } followPointer{*this};
    const int serial = ++mouseMoveSerial_;
    QApplication::processEvents();
    // A later move handled inside processEvents has drawn and shown everything for a newer
    // position; going on would put the rubber band and the readout back on this stale one.
    if (serial != mouseMoveSerial_) return;

    if (s.HandPointEdit) {
        if (s.SelectedIdx < 0) return;
        switch (s.NeighbourCase) {
        case 0: ShowRubberBands({s.NextPoint}, x, y); break;
        case 1: ShowRubberBands({s.PrevPoint}, x, y); break;
        case 2: ShowRubberBands({s.PrevPoint, s.NextPoint}, x, y); break;
        default: break;
        }
        s.RubberEnd = TPoint{x, y};
    }

    if (s.HandTracing) {
        if (!s.HandTraceFirst) ShowRubberBands({s.LastHandPoint}, x, y);
        s.RubberEnd = TPoint{x, y};
    }

    const TColor c = Image1->GetCanvas().Pixels(x, y);
    Label29->setText(QStringLiteral("X:%1 Y:%2 R: %3. G: %4. B: %5")
                         .arg(x)
                         .arg(y)
                         .arg(Red(c))
                         .arg(Green(c))
                         .arg(Blue(c)));

    const int chartType = ChartTypeRG->ItemIndex();
    if (const auto z = CalibratedValue(s, chartType, x, y)) Label26->setText(WindowFormat("z= %.2f", *z));

    SeriesPlot->MarkTime(TimeOfPixel(s, chartType, x, y));
    if (s.TimeReadout) {
        DateTimeValueLbl->setText(SeriesReadoutText(TimeOfPixel(s, chartType, x, y), PixelValue(s, x, y)));
    }
}
