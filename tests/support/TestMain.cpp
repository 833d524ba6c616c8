// One QApplication for every test; offscreen, so no display is needed (test discovery too).
#include "platform/ImageLimits.h"

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (!std::getenv("QT_SCALE_FACTOR")) setenv("QT_SCALE_FACTOR", "1", 1);
    // Settings the program remembers (dialog folders) go to a folder of this run, never the
    // user's own.
    QTemporaryDir settingsDir;
    if (!settingsDir.isValid()) return 1;
    setenv("XDG_CONFIG_HOME", settingsDir.path().toLocal8Bit().constData(), 1);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir.path());
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    ConfigureImageAllocationLimit();
    return RUN_ALL_TESTS();
}
