// The magnifier: the pixels around the pointer, enlarged, while a pick awaits its click.
#include "display/MagnifierPatch.h"
#include "platform/MagnifierView.h"
#include "shell/uVellum.h"

#include <QAction>
#include <QScrollArea>

namespace {
// From the image area's edges, and the room left between the magnifier and the pointer.
constexpr int kMagnifierMargin = 4;
constexpr int kMagnifierKeepAway = 24;
} // namespace

void TForm1::MagnifierMIClick()
{
    MagnifierMI->setChecked(!MagnifierMI->isChecked());
    UpdateMagnifier(true);
}

void TForm1::UpdateMagnifier(bool mayShow)
{
    const bool wanted = MagnifierMI->isChecked() && State.ImageLoaded && pointerOnImage_ && MagnifierWanted(State);
    if (!wanted) {
        if (!Magnifier->isHidden()) Magnifier->hide();
        return;
    }
    // A scroll or a click keeps it up to date but does not bring it up over a resting pointer.
    if (Magnifier->isHidden() && !mayShow) return;
    QWidget* area = ScrollBox1->viewport();
    // The pixel under the pointer now, as a press there would record it: the image may have
    // scrolled under a resting pointer since the last move.
    const QPoint under = Image1->ToRaster(Image1->mapFrom(area, magnifierPointer_));
    MagnifierPatch patch;
    ReadMagnifierPatch(Image1->Picture().Image(), TPoint{under.x(), under.y()}, Magnifier->Radius(), patch);
    Magnifier->SetPatch(patch.Pixels);
    const QPoint at =
        MagnifierPosition(area->size(), Magnifier->size(), magnifierPointer_, kMagnifierMargin, kMagnifierKeepAway);
    if (Magnifier->pos() != at) Magnifier->move(at);
    if (Magnifier->isHidden()) {
        Magnifier->show();
        Magnifier->raise();
    }
}

void TForm1::MagnifierPointerAt(int x, int y)
{
    pointerOnImage_ = true;
    magnifierPointer_ = Image1->mapTo(ScrollBox1->viewport(), Image1->ToView(QPoint(x, y)));
}

void TForm1::MagnifierPointerLeft()
{
    pointerOnImage_ = false;
    UpdateMagnifier();
}
