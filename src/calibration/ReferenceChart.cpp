// The chart the next one is registered against, read from its basic-data file, and what the
// registration proposes for the grid on screen.
#include "calibration/BasicDataFile.h"
#include "calibration/ChartRegistration.h"
#include "display/ImageDecode.h"
#include "display/Rotation.h"
#include "output/DataFile.h"

#include <algorithm>

// Fills a local chart and moves it to `out` last, so a failure leaves `out` untouched and only
// sets `error`.
bool ReadCalibratedChart(const QString& basicDataPath, CalibratedChart& out, QString& error)
{
    std::string text;
    BasicDataContent content;
    QString why;
    if (!ReadWholeFile(basicDataPath, kMaxBasicDataBytes, text, why) || !ParseBasicData(text, content, why)) {
        error = QStringLiteral("Cannot read the basic-data file %1:\n%2").arg(basicDataPath, why);
        return false;
    }
    QImage image;
    if (!DecodeImageFile(content.Setup.ImagePath, image, why)) {
        error = QStringLiteral("Cannot read the chart image %1 of the basic-data file %2:\n%3")
                    .arg(content.Setup.ImagePath, basicDataPath, why);
        return false;
    }
    CalibratedChart chart;
    // The file's image is stored unrotated, so the saved angle is applied again; angle 0 skips the
    // turn.
    chart.Raster = content.RotationAngle != 0 ? RotateRaster(image, content.RotationAngle) : image;
    chart.ImagePath = content.Setup.ImagePath;
    for (const BasicDataRow& r : content.Rows) {
        TCalibrationRow row;
        row.Value = r.Value;
        row.Left = TPoint{r.LeftX, r.LeftY};
        row.Right = TPoint{r.RightX, r.RightY};
        // A row read from the file counts as picked on both sides.
        row.LeftPicked = row.RightPicked = true;
        chart.Rows.push_back(row);
    }
    out = std::move(chart);
    return true;
}

// Translates picks from reference row numbers to grid row numbers, then drops those the grid
// already has. An untrusted registration passes on only its message.
GridProposals ProposalsForGrid(const TChartState& s, const std::vector<TCalibrationRow>& referenceRows,
                               const ChartRegistration& registration)
{
    GridProposals out;
    if (!registration.Trusted) {
        out.Message = registration.Message;
        return out;
    }
    const int inUse = std::min(s.GridPointCount, int(s.Rows.size()));
    // Grid row for each reference row, -1 for none: grid values 10, 20, 30 against reference 20,
    // 30, 40 give 1, 2, -1.
    std::vector<int> gridRow(referenceRows.size(), -1);
    for (size_t k = 0; k < referenceRows.size(); ++k) {
        if (inUse == 0) {
            // An empty grid takes over all reference values, so a proposal's row is then an index
            // into NewRows.
            out.NewRows.push_back(referenceRows[k].Value);
            gridRow[k] = int(k);
            continue;
        }
        // Values must be exactly equal; if the grid holds a value twice, the later row wins.
        for (int i = 0; i < inUse; ++i)
            if (s.Rows[size_t(i)].Value == referenceRows[k].Value) gridRow[k] = i;
    }
    for (const ProposedPick& p : registration.Picks) {
        if (p.Row < 0 || size_t(p.Row) >= gridRow.size() || gridRow[size_t(p.Row)] < 0) continue;
        const int row = gridRow[size_t(p.Row)];
        // The row < inUse test comes first because on an empty grid the row number refers to
        // NewRows, not to s.Rows.
        if (row < inUse && (p.Right ? s.Rows[size_t(row)].RightPicked : s.Rows[size_t(row)].LeftPicked)) continue;
        out.Proposals.push_back(TProposedPick{row, p.Right, p.At, p.Residual});
    }
    if (out.Proposals.empty()) {
        // New rows are of use only together with picks, so none are returned without a proposal.
        out.NewRows.clear();
        out.Message = inUse > 0 && std::all_of(gridRow.begin(), gridRow.end(), [](int r) { return r < 0; })
                          ? QStringLiteral("No picks proposed: none of the grid's values is one of the last chart's.")
                          : QStringLiteral("No picks proposed: every intersection is picked already.");
    }
    return out;
}
