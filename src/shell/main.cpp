#include "platform/ImageLimits.h"
#include "platform/UserSettings.h"
#include "shell/CommandLine.h"
#include "shell/WindowMemory.h"
#include "shell/uVellum.h"

#include <QApplication>
#include <QIcon>
#include <QTimer>

#include <clocale>
#include <cstdio>

int main(int argc, char** argv)
{
    // "--help" and "--version" answer without a display.
    QStringList raw;
    for (int i = 1; i < argc; ++i) raw << QString::fromLocal8Bit(argv[i]);
    if (const CommandLineRequest early = ParseCommandLine(raw); early.What != CommandLineRequest::Action::Run) {
        const QString text = early.What == CommandLineRequest::Action::Help ? CommandLineHelp() : CommandLineVersion();
        std::fputs(text.toLocal8Bit().constData(), stdout);
        return 0;
    }

    QApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    QApplication app(argc, argv);
    // Qt set the C locale from the desktop; numbers in files must keep their point.
    std::setlocale(LC_NUMERIC, "C");
    ConfigureImageAllocationLimit();
    // The desktop entry's name and icon: how a desktop ties the window to its menu entry.
    QGuiApplication::setDesktopFileName(QStringLiteral("tracewise"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("tracewise")));
    // Qt has taken its own options (-platform, -style, ...) out by now.
    const CommandLineRequest request = ParseCommandLine(QApplication::arguments().mid(1));

    TForm1 form;
    if (form.StartupFailed()) return 1;
    QSettings settings = UserSettings();
    RestoreWindow(form, settings);
    form.show();
    QTimer::singleShot(0, &form, [&form, &request] { OpenFromCommandLine(form, request); });
    const int result = app.exec();
    RememberWindow(form, settings);
    return result;
}
