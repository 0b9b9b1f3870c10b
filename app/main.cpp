#include "form1.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("Pruvel");
    QApplication::setDesktopFileName("cat.pruvel.Pruvel");
    pruvel::useCatalanQtTexts(app);
    pruvel::Form1 window;
    window.show();
    return app.exec();
}
