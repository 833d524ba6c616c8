#include "platform/ImageLimits.h"

#include <QApplication>
#include <QMainWindow>

#include <clocale>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Qt set the C locale from the desktop; file numbers must keep their point.
    std::setlocale(LC_NUMERIC, "C");
    ConfigureImageAllocationLimit();
    QMainWindow w;
    w.setWindowTitle(QStringLiteral("Tracewise"));
    w.resize(1170, 703);
    w.show();
    return app.exec();
}
