#include "window/ResidualsPanel.h"

#include "platform/TextFormat.h"

#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>

namespace {

const QColor kWorstRowColor(0xFF, 0xE0, 0x8A);

QString Number(double v, const char* format)
{
    return std::isfinite(v) ? WindowFormat(format, v) : QStringLiteral("-");
}

QString ScaleText()
{
    return QStringLiteral("Arrows on the image run from each pick towards where the calibration puts it, "
                          "drawn %1 times longer than they are.")
        .arg(int(kResidualArrowScale));
}

} // namespace

QRect ResidualsPanelPlace(const QRect& window, const std::vector<QRect>& keepClear, const QRect& screen, QSize size)
{
    constexpr int gap = 4;
    const QRect right(QPoint(window.right() + 1 + gap, window.top()), size);
    if (screen.contains(right)) return right;
    const QRect left(QPoint(window.left() - gap - size.width(), window.top()), size);
    if (screen.contains(left)) return left;

    // No room beside the window: the largest clear stretch the screen has, starting at a corner
    // of the screen or against an edge of something to keep clear.
    std::vector<int> xs = {screen.left()}, ys = {screen.top()};
    for (const QRect& r : keepClear) {
        xs.push_back(r.right() + 1 + gap);
        ys.push_back(r.bottom() + 1 + gap);
    }
    QRect best;
    for (const int x : xs)
        for (const int y : ys) {
            QRect r = QRect(QPoint(x, y), size).intersected(screen);
            // Shrink from the right and the bottom until nothing is covered.
            for (const QRect& k : keepClear) {
                if (!r.intersects(k)) continue;
                if (k.left() > r.left())
                    r.setRight(k.left() - 1 - gap);
                else if (k.top() > r.top())
                    r.setBottom(k.top() - 1 - gap);
                else
                    r = QRect();
                if (r.isEmpty()) break;
            }
            if (r.isEmpty()) continue;
            bool clear = true;
            for (const QRect& k : keepClear) clear = clear && !r.intersects(k);
            if (clear && r.width() * r.height() > best.width() * best.height()) best = r;
        }
    if (!best.isEmpty()) return best;
    return right; // off the screen rather than over the chart
}

TResidualsPanel::TResidualsPanel(QWidget* parent) : QDialog(parent, Qt::Tool)
{
    setObjectName(QStringLiteral("ResidualsPanel"));
    setWindowTitle(QStringLiteral("Calibration Residuals"));
    setModal(false);

    CaptionLbl = new QLabel(this);
    CaptionLbl->setObjectName(QStringLiteral("ResidualsCaptionLbl"));
    CaptionLbl->setWordWrap(true);

    ResidualsGrid = new QTableWidget(0, colCount, this);
    ResidualsGrid->setObjectName(QStringLiteral("ResidualsGrid"));
    ResidualsGrid->setAccessibleName(QStringLiteral("Calibration residuals"));
    ResidualsGrid->setHorizontalHeaderLabels({QStringLiteral("Value"), QStringLiteral("Left\nvalue error"),
                                              QStringLiteral("Right\nvalue error"), QStringLiteral("Left\ntime px"),
                                              QStringLiteral("Left\ntime min"), QStringLiteral("Right\ntime px"),
                                              QStringLiteral("Right\ntime min"), QStringLiteral("Off by\npx")});
    ResidualsGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ResidualsGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    ResidualsGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    ResidualsGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    connect(ResidualsGrid, &QTableWidget::cellClicked, this, [this](int r, int c) { CellClicked(r, c); });

    LegendLbl = new QLabel(this);
    LegendLbl->setObjectName(QStringLiteral("ResidualsLegendLbl"));
    LegendLbl->setWordWrap(true);
    LegendLbl->setText(QStringLiteral("Value error: the calibration's value at the pick minus the typed value.\n"
                                      "Time: how far the pick lies from its time line (+ means right of it).\n") +
                       ScaleText());

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(CaptionLbl);
    layout->addWidget(ResidualsGrid, 1);
    layout->addWidget(LegendLbl);
    resize(720, 400);
    ShowNoSolve();
}

void TResidualsPanel::ShowNoSolve()
{
    shown_ = CalibrationResiduals{};
    ResidualsGrid->setRowCount(0);
    CaptionLbl->setText(QStringLiteral("No calibration has been solved yet. Press Done under the grid."));
}

void TResidualsPanel::ShowProposals(const std::vector<TProposedPick>& proposals, const std::vector<float>& values)
{
    shown_ = CalibrationResiduals{};
    ResidualsGrid->clearContents();
    ResidualsGrid->setRowCount(int(values.size()));
    QStringList rowNames;
    for (size_t k = 0; k < values.size(); ++k) {
        rowNames << QString::number(k + 1);
        auto* value = new QTableWidgetItem(Number(values[k], "%.2f"));
        value->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        ResidualsGrid->setItem(int(k), colValue, value);
    }
    double worst = 0;
    for (const TProposedPick& p : proposals) {
        if (p.Row < 0 || size_t(p.Row) >= values.size()) continue;
        auto* item = new QTableWidgetItem(Number(p.Residual, "%.2f"));
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        item->setForeground(QColor(0xFF, 0x80, 0x00));
        ResidualsGrid->setItem(p.Row, p.Right ? colRightPx : colLeftPx, item);
        worst = std::max(worst, p.Residual);
    }
    ResidualsGrid->setVerticalHeaderLabels(rowNames);
    CaptionLbl->setText(QStringLiteral("Proposed picks: each one's pixels from where the registration put it to the "
                                       "crossing found there (largest %1 px).\nAccept Proposed Picks makes them picks.")
                            .arg(Number(worst, "%.1f")));
}

void TResidualsPanel::ShowResiduals(const CalibrationResiduals& r, bool current)
{
    shown_ = r;
    const int n = int(r.Rows.size());
    ResidualsGrid->clearContents();
    ResidualsGrid->setRowCount(n + 1);
    QStringList rowNames;
    const auto put = [this](int row, int col, const QString& text) {
        auto* item = new QTableWidgetItem(text);
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        ResidualsGrid->setItem(row, col, item);
    };
    for (int k = 0; k < n; ++k) {
        const ResidualRow& row = r.Rows[size_t(k)];
        rowNames << QString::number(k + 1);
        put(k, colValue, Number(row.Value, "%.2f"));
        put(k, colLeftValue, Number(row.Left.ValueError, "%.3f"));
        put(k, colRightValue, Number(row.Right.ValueError, "%.3f"));
        put(k, colLeftPx, Number(row.Left.TimePixels, "%.2f"));
        put(k, colLeftMin, Number(row.Left.TimeMinutes, "%.1f"));
        put(k, colRightPx, Number(row.Right.TimePixels, "%.2f"));
        put(k, colRightMin, Number(row.Right.TimeMinutes, "%.1f"));
        put(k, colOffPx, Number(row.OffPixels(), "%.2f"));
    }
    rowNames << QStringLiteral("RMS");
    put(n, colLeftValue, Number(r.Rms.LeftValue, "%.3f"));
    put(n, colRightValue, Number(r.Rms.RightValue, "%.3f"));
    put(n, colLeftPx, Number(r.Rms.LeftPixels, "%.2f"));
    put(n, colLeftMin, Number(r.Rms.LeftMinutes, "%.1f"));
    put(n, colRightPx, Number(r.Rms.RightPixels, "%.2f"));
    put(n, colRightMin, Number(r.Rms.RightMinutes, "%.1f"));
    ResidualsGrid->setVerticalHeaderLabels(rowNames);

    QString caption;
    if (r.WorstRow >= 0) {
        for (int c = 0; c < colCount; ++c) {
            QTableWidgetItem* item = ResidualsGrid->item(r.WorstRow, c);
            item->setBackground(kWorstRowColor);
            QFont f = item->font();
            f.setBold(true);
            item->setFont(f);
        }
        caption = QStringLiteral("Worst: row %1, a pick %2 px from where the calibration puts it.")
                      .arg(r.WorstRow + 1)
                      .arg(Number(r.Rows[size_t(r.WorstRow)].OffPixels(), "%.1f"));
    }
    if (!current) caption += QStringLiteral("\nThe rows have changed since this solve. Press Done to update.");
    caption += QStringLiteral("\nClick a row to see its pick.");
    CaptionLbl->setText(caption.trimmed());
}

void TResidualsPanel::CellClicked(int tableRow, int column)
{
    if (tableRow < 0 || tableRow >= int(shown_.Rows.size()) || !OnPickChosen) return;
    const ResidualRow& row = shown_.Rows[size_t(tableRow)];
    bool right = row.Right.OffPixels > row.Left.OffPixels;
    if (column == colLeftValue || column == colLeftPx || column == colLeftMin) right = false;
    if (column == colRightValue || column == colRightPx || column == colRightMin) right = true;
    OnPickChosen(tableRow, right);
}

void TResidualsPanel::reject()
{
    QDialog::reject();
    if (OnClosed) OnClosed();
}
