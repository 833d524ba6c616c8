// Pointer moves over the large chart with a pick armed, through the window's own handlers,
// with the magnifier on and off: what following the pointer costs.
#include "BenchSupport.h"
#include "platform/MagnifierView.h"
#include "shell/uVellum.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace {

constexpr int kMoves = 10000;

// The picture dialog answers with the large chart; a message answers no.
class SilentDialogs : public DialogService {
public:
    QString Picture;
    int MessageDlg(const QString&, TMsgDlgType, TMsgDlgButtons) override { return mrNo; }
    std::optional<QString> OpenFileName(const QString&, const QString&, const QString&) override { return Picture; }
    std::optional<QString> SaveFileName(const QString&, const QString&, const QString&) override { return {}; }
};

// The window with the large chart loaded and a grid-colour pick armed, in a folder of its own.
struct PointerScene {
    QTemporaryDir Dir;
    QString WasCurrent = QDir::currentPath();
    SilentDialogs Dialogs;
    std::unique_ptr<TForm1> Form;

    PointerScene()
    {
        Dialogs.Picture = LargeBarogramJpegPath();
        QDir::setCurrent(Dir.path()); // the window writes its diagnostic file here
        Form = std::make_unique<TForm1>(&Dialogs);
        Form->show();
        Form->LoadImgBtnClick();
        Form->BGColorImageClick(Form->GridColorImage);
        QCoreApplication::processEvents();
    }
    ~PointerScene()
    {
        Form.reset();
        QDir::setCurrent(WasCurrent);
    }
};

// Made on first use and gone before the application object: it holds a window.
PointerScene& Scene()
{
    static std::unique_ptr<PointerScene> scene;
    if (!scene) {
        scene = std::make_unique<PointerScene>();
        ReleaseBeforeExit([] { scene.reset(); });
    }
    return *scene;
}

// 10,000 moves along a wavy path across the whole chart, as mouse events to the image.
void MovePointer(TForm1& form)
{
    const int w = form.Image1->width(), h = form.Image1->height();
    for (int i = 0; i < kMoves; ++i) {
        const QPointF at(double(i) * (w - 1) / (kMoves - 1), h / 2.0 + h * 0.45 * std::sin(i / 40.0));
        QMouseEvent move(QEvent::MouseMove, at, form.Image1->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(form.Image1, &move);
    }
    QCoreApplication::processEvents(); // the last picture, too
}

void RunPointerMoves(benchmark::State& state, bool magnifier)
{
    PointerScene& scene = Scene();
    TForm1& form = *scene.Form;
    if (!form.State.ImageLoaded || form.State.ColorPickTarget != 1 || form.Image1->width() != 12000) {
        state.SkipWithError("the large chart is not loaded with a pick armed");
        return;
    }
    form.MagnifierMI->setChecked(magnifier);
    form.UpdateMagnifier();
    for (auto _ : state) MovePointer(form);
    if (form.Magnifier->isVisible() != magnifier) state.SkipWithError("the magnifier is not as asked");
    state.counters["moves"] = kMoves;
}

void BM_PointerMoves_MagnifierOff(benchmark::State& state)
{
    RunPointerMoves(state, false);
}
BENCHMARK(BM_PointerMoves_MagnifierOff)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_PointerMoves_MagnifierOn(benchmark::State& state)
{
    RunPointerMoves(state, true);
}
BENCHMARK(BM_PointerMoves_MagnifierOn)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace
