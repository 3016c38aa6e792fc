// Tessaline: a browser of DWG drawing libraries.
#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    return 0;
}
