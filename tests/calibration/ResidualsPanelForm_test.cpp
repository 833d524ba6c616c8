// The residual table and arrows in the window: off, a solve looks as it always did; switched on
// from the View menu, "Done" shows a line per calibration row with the worst one highlighted,
// arrows from the picks, and a click on a line brings its pick into view.
#include "FormFixture.h"
#include "SolvedChart.h"
#include "calibration/CalibrationResiduals.h"
#include "display/ResidualArrows.h"
#include "platform/TextFormat.h"
#include "window/ResidualsPanel.h"

#include <QHeaderView>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableWidget>
#include <QtTest/QTest>

#include <cmath>
#include <vector>

namespace {

const std::vector<int> kLines = {0, 2, 3, 5, 7, 8, 10};
constexpr int kMovedRow = 3;

int ArrowPixels(const QImage& img)
{
    const QRgb arrow = ColorToQRgb(kResidualArrowColor);
    int n = 0;
    for (int y = 0; y < img.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x) n += (line[x] | 0xFF000000u) == arrow;
    }
    return n;
}

bool ArrowNear(const QImage& img, double x, double y)
{
    const QRgb arrow = ColorToQRgb(kResidualArrowColor);
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const QPoint p(int(std::lrint(x)) + dx, int(std::lrint(y)) + dy);
            if (img.rect().contains(p) && (img.pixel(p) | 0xFF000000u) == arrow) return true;
        }
    return false;
}

double CellNumber(const QTableWidget& t, int row, int col)
{
    const QTableWidgetItem* item = t.item(row, col);
    double v = NAN;
    if (!item || !TryParseWindowNumber(item->text(), v))
        ADD_FAILURE() << "cell " << row << "," << col << " is no number";
    return v;
}

void ClickCell(QTableWidget& t, int row, int col)
{
    const QRect cell = t.visualRect(t.model()->index(row, col));
    ASSERT_TRUE(cell.isValid());
    QTest::mouseClick(t.viewport(), Qt::LeftButton, {}, cell.center());
}

class ResidualsPanelFormTest : public FormTest {
protected:
    // A barogram whose row kMovedRow has its right pick 5 px late.
    void SolveWithLatePick()
    {
        chart = RenderSolvableChart(SyntheticChartType::Barogram);
        cal = CalibrationOf(chart, kLines);
        cal.Rows[kMovedRow].Right += QPointF(5, 0);
        // A week of quarter-hour time lines would only slow every redisplay down.
        form->GridOverlayVisibleMI->trigger();
        ASSERT_FALSE(form->GridOverlayVisibleMI->isChecked());
        ASSERT_NO_FATAL_FAILURE(SolveInWindow(*form, *dialogs, chart, Path(QStringLiteral("chart.png")), cal));
    }
    const QImage& Shown() { return form->Image1->Picture().Image(); }
    // Where the arrow of the late pick runs through, halfway along.
    QPointF ArrowMiddle() const
    {
        const PickResidual& p = form->LastResiduals->Rows[kMovedRow].Right;
        return QPointF(p.Pick.X + 0.5 * kResidualArrowScale * (p.ModelX - p.Pick.X),
                       p.Pick.Y + 0.5 * kResidualArrowScale * (p.ModelY - p.Pick.Y));
    }

    SyntheticChart chart;
    WindowCalibration cal;
};

TEST_F(ResidualsPanelFormTest, SwitchedOffASolveShowsNoTableAndNoArrows)
{
    EXPECT_FALSE(form->ShowResidualsMI->isChecked());
    ASSERT_NO_FATAL_FAILURE(SolveWithLatePick());
    EXPECT_TRUE(form->ResidualsPanel == nullptr || !form->ResidualsPanel->isVisible());
    EXPECT_EQ(ArrowPixels(Shown()), 0);
    form->Redisplay();
    EXPECT_EQ(ArrowPixels(Shown()), 0);
}

TEST_F(ResidualsPanelFormTest, DoneShowsEveryRowTheirRmsAndTheWorstRow)
{
    form->ShowResidualsMI->trigger();
    ASSERT_TRUE(form->ShowResidualsMI->isChecked());
    ASSERT_NE(form->ResidualsPanel, nullptr);
    EXPECT_TRUE(form->ResidualsPanel->isVisible());
    EXPECT_EQ(form->ResidualsPanel->ResidualsGrid->rowCount(), 0) << "nothing solved yet";

    ASSERT_NO_FATAL_FAILURE(SolveWithLatePick());
    TResidualsPanel& panel = *form->ResidualsPanel;
    ASSERT_TRUE(panel.isVisible());
    const QTableWidget& t = *panel.ResidualsGrid;
    const int n = int(kLines.size());
    ASSERT_EQ(t.rowCount(), n + 1);
    EXPECT_EQ(t.verticalHeaderItem(n)->text(), QStringLiteral("RMS"));
    for (int k = 0; k < n; ++k) {
        SCOPED_TRACE(::testing::Message() << "table row " << k);
        EXPECT_NEAR(CellNumber(t, k, TResidualsPanel::colValue), cal.Rows[size_t(k)].Value, 0.005);
        const double rightPx = CellNumber(t, k, TResidualsPanel::colRightPx);
        const double rightMin = CellNumber(t, k, TResidualsPanel::colRightMin);
        if (k == kMovedRow) {
            EXPECT_GT(rightPx, 3.0);
            EXPECT_NEAR(rightMin, rightPx / chart.PixelsPerMinute, 0.5);
        } else {
            // The late pick also moves the right time line: by 5 px over the number of rows.
            EXPECT_LT(std::fabs(rightPx), 1.5);
        }
        EXPECT_LT(std::fabs(CellNumber(t, k, TResidualsPanel::colLeftPx)), 0.5);
        EXPECT_LT(std::fabs(CellNumber(t, k, TResidualsPanel::colLeftValue)), 0.05 * chart.Options.ValueStep);
        // The worst row alone stands out.
        const bool bold = t.item(k, TResidualsPanel::colOffPx)->font().bold();
        EXPECT_EQ(bold, k == kMovedRow);
        EXPECT_EQ(t.item(k, TResidualsPanel::colValue)->background() != QBrush(), k == kMovedRow);
    }
    // RMS of the right time column: the late pick dominates it.
    const double rms = CellNumber(t, n, TResidualsPanel::colRightPx);
    EXPECT_NEAR(rms, CellNumber(t, kMovedRow, TResidualsPanel::colRightPx) / std::sqrt(double(n)), 0.2);
    EXPECT_LT(CellNumber(t, n, TResidualsPanel::colLeftPx), 0.5);
    EXPECT_TRUE(panel.CaptionLbl->text().contains(QStringLiteral("row %1").arg(kMovedRow + 1)));
    EXPECT_TRUE(panel.LegendLbl->text().contains(QStringLiteral("%1 times longer").arg(int(kResidualArrowScale))));

    // The calibration grid stays as it was.
    EXPECT_TRUE(form->StringGrid1->isVisible());
    for (int r = 1; r <= n; ++r) EXPECT_EQ(form->StringGrid1->Cells(2, r), QStringLiteral("done!"));

    // The arrow from the late pick runs back towards the right time line, and stays on a redisplay.
    EXPECT_TRUE(ArrowNear(Shown(), ArrowMiddle().x(), ArrowMiddle().y()));
    EXPECT_LT(ArrowMiddle().x(), cal.Rows[kMovedRow].Right.x() - 10);
    form->Redisplay();
    EXPECT_TRUE(ArrowNear(Shown(), ArrowMiddle().x(), ArrowMiddle().y()));
    // Arrows go with the control points.
    form->ShowControlPointsMI->trigger();
    ASSERT_FALSE(form->ShowControlPointsMI->isChecked());
    EXPECT_EQ(ArrowPixels(Shown()), 0);
}

TEST_F(ResidualsPanelFormTest, ClickingARowScrollsItsPickIntoView)
{
    form->ShowResidualsMI->trigger();
    ASSERT_NO_FATAL_FAILURE(SolveWithLatePick());
    QTableWidget& t = *form->ResidualsPanel->ResidualsGrid;
    QScrollBar* h = form->ScrollBox1->horizontalScrollBar();
    QScrollBar* v = form->ScrollBox1->verticalScrollBar();
    const QWidget* view = form->ScrollBox1->viewport();
    const auto inView = [&](QPointF p) {
        const double x = form->Image1->x() + p.x() - h->value();
        const double y = form->Image1->y() + p.y() - v->value();
        return x >= 20 && x < view->width() - 20 && y >= 20 && y < view->height() - 20;
    };

    const struct {
        int Row, Col;
        QPointF Pick;
    } clicks[] = {
        {kMovedRow, TResidualsPanel::colRightPx, cal.Rows[kMovedRow].Right},
        {0, TResidualsPanel::colLeftMin, cal.Rows[0].Left},
        {6, TResidualsPanel::colRightValue, cal.Rows[6].Right},
        {kMovedRow, TResidualsPanel::colOffPx, cal.Rows[kMovedRow].Right}, // the pick further off
        {6, TResidualsPanel::colLeftValue, cal.Rows[6].Left},
    };
    for (const auto& c : clicks) {
        SCOPED_TRACE(::testing::Message() << "row " << c.Row << ", column " << c.Col);
        // From the opposite corner, so that every click has to scroll.
        h->setValue(c.Pick.x() > 800 ? 0 : h->maximum());
        v->setValue(c.Pick.y() > 350 ? 0 : v->maximum());
        ASSERT_FALSE(inView(c.Pick));
        ClickCell(t, c.Row, c.Col);
        EXPECT_TRUE(inView(c.Pick)) << "scrolled to " << h->value() << "," << v->value();
    }
    // The RMS line has no pick.
    h->setValue(0);
    v->setValue(0);
    ClickCell(t, int(kLines.size()), TResidualsPanel::colRightPx);
    EXPECT_EQ(h->value(), 0);
    EXPECT_EQ(v->value(), 0);
}

TEST_F(ResidualsPanelFormTest, ClosingThePanelSwitchesTheResidualsOff)
{
    form->ShowResidualsMI->trigger();
    ASSERT_NO_FATAL_FAILURE(SolveWithLatePick());
    ASSERT_GT(ArrowPixels(Shown()), 0);
    form->ResidualsPanel->close();
    EXPECT_FALSE(form->ResidualsPanel->isVisible());
    EXPECT_FALSE(form->ShowResidualsMI->isChecked());
    EXPECT_EQ(ArrowPixels(Shown()), 0);

    // Back on from the View menu: the last solve's residuals and arrows again.
    form->ShowResidualsMI->trigger();
    EXPECT_TRUE(form->ResidualsPanel->isVisible());
    EXPECT_EQ(form->ResidualsPanel->ResidualsGrid->rowCount(), int(kLines.size()) + 1);
    EXPECT_TRUE(ArrowNear(Shown(), ArrowMiddle().x(), ArrowMiddle().y()));
}

} // namespace
