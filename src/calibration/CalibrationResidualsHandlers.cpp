// The calibration residuals: the View-menu switch, the table after each solve, the arrows on
// the display and the scroll to a pick chosen in the table.
#include "calibration/CalibrationResiduals.h"
#include "display/ResidualArrows.h"
#include "shell/uVellum.h"
#include "window/ResidualsPanel.h"

#include <QAction>
#include <QFrame>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

const CalibrationResiduals* TForm1::ResidualsToDraw() const
{
    if (!ShowResidualsMI->isChecked() || !ShowControlPointsMI->isChecked() || !LastResiduals) return nullptr;
    // Arrows of rows picked again since the solve would point from where nothing is.
    return ResidualsMatchRows(*LastResiduals, State) ? LastResiduals.get() : nullptr;
}

void TForm1::ShowResidualsMIClick()
{
    const bool arrowsBefore = ResidualsToDraw() != nullptr;
    ShowResidualsMI->setChecked(!ShowResidualsMI->isChecked());
    if (ShowResidualsMI->isChecked())
        RefreshResidualsPanel();
    else if (ResidualsPanel)
        ResidualsPanel->hide();
    if (arrowsBefore != (ResidualsToDraw() != nullptr)) Redisplay();
}

void TForm1::CalibrationResidualsAfterSolve(int chartType)
{
    LastResiduals = std::make_shared<const CalibrationResiduals>(ComputeCalibrationResiduals(State, chartType));
    if (!ShowResidualsMI->isChecked()) return;
    // Beside the check circles, which the solve draws straight onto the display too.
    if (const CalibrationResiduals* r = ResidualsToDraw()) DrawResidualArrows(Image1->GetCanvas(), *r);
    RefreshResidualsPanel();
}

void TForm1::RefreshResidualsPanel()
{
    if (!ResidualsPanel) {
        ResidualsPanel = new TResidualsPanel(this);
        ResidualsPanel->OnPickChosen = [this](int row, bool right) { ResidualsPickChosen(row, right); };
        ResidualsPanel->OnClosed = [this] {
            if (ShowResidualsMI->isChecked()) ShowResidualsMIClick();
        };
    }
    if (!State.Proposals.empty()) {
        std::vector<float> values;
        for (int i = 0; i < State.GridPointCount && size_t(i) < State.Rows.size(); ++i)
            values.push_back(State.Rows[size_t(i)].Value);
        ResidualsPanel->ShowProposals(State.Proposals, values);
    } else if (LastResiduals)
        ResidualsPanel->ShowResiduals(*LastResiduals, ResidualsMatchRows(*LastResiduals, State));
    else
        ResidualsPanel->ShowNoSolve();
    if (!ResidualsPanel->isVisible()) PlaceResidualsPanel();
    ResidualsPanel->show();
    ResidualsPanel->raise();
}

void TForm1::ResidualsPickChosen(int row, bool right)
{
    if (!LastResiduals || row < 0 || row >= int(LastResiduals->Rows.size())) return;
    const ResidualRow& r = LastResiduals->Rows[size_t(row)];
    const TPoint pick = right ? r.Right.Pick : r.Left.Pick;
    // The pick in the middle of the view; the bars stop at the image's edges.
    const QWidget* view = ScrollBox1->viewport();
    const QPoint at = Image1->ToView(QPoint(pick.X, pick.Y));
    ScrollBox1->horizontalScrollBar()->setValue(Image1->x() + at.x() - view->width() / 2);
    ScrollBox1->verticalScrollBar()->setValue(Image1->y() + at.y() - view->height() / 2);
}

void TForm1::PlaceResidualsPanel()
{
    const auto global = [](const QWidget* w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); };
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    // The panel's frame is its size until it has been shown once.
    const QSize frame = ResidualsPanel->frameGeometry().size().expandedTo(ResidualsPanel->size());
    const QRect place = ResidualsPanelPlace(frameGeometry(), {global(ScrollBox1), global(Panel3)}, available, frame);
    const QSize margins = frame - ResidualsPanel->size();
    ResidualsPanel->resize(place.size() - margins);
    ResidualsPanel->move(place.topLeft());
}
