#include "platform/ImageLimits.h"
#include "shell/uVellum.h"

#include <QApplication>

#include <clocale>

int main(int argc, char** argv)
{
    QApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    QApplication app(argc, argv);
    // Qt set the C locale from the desktop; numbers in files must keep their point.
    std::setlocale(LC_NUMERIC, "C");
    ConfigureImageAllocationLimit();
    TForm1 form;
    if (form.StartupFailed()) return 1;
    form.show();
    return app.exec();
}
