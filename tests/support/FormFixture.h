#pragma once
// A main window in a fresh working folder, its dialogs answered from a script.
#include "ArcGlobalsGuard.h"
#include "ScriptedDialogs.h"
#include "TempDir.h"
#include "shell/uVellum.h"
#include "window/uTimeInterval.h"

#include <QAction>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <QImage>

#include <memory>

class FormTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        dialogs = std::make_unique<ScriptedDialogs>();
        form = std::make_unique<TForm1>(dialogs.get());
        ASSERT_FALSE(form->StartupFailed());
        form->show();
    }
    void TearDown() override
    {
        form.reset();
        dialogs.reset();
        TempDirTest::TearDown();
    }

    /// Writes `image` as `name` in the working folder (format from the extension).
    QString WriteImage(const QImage& image, const QString& name, int quality = 90) const;
    /// Loads `path` through "Load Image" as the operator would.
    void LoadImage(const QString& path);

    TChartState& S() { return form->State; }

    // Outlives the window: a solve run by the test leaves the arc as the test found it.
    ArcGlobalsGuard arcGuard_;
    std::unique_ptr<ScriptedDialogs> dialogs;
    std::unique_ptr<TForm1> form;
};

/// A small chart-like test picture: paper with a dark diagonal and a coloured block.
QImage TestPicture(int w, int h);
