// Tessaline: a browser of DWG drawing libraries.
#include "app/startup.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    return runKestrel(app);
}
