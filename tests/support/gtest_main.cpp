// GoogleTest entry point with an offscreen Qt application. The build makes it
// three times, by TESSALINE_TEST_APPLICATION: 0 a QCoreApplication (nothing is
// drawn), 1 a QGuiApplication (tests may draw text; no widgets are linked),
// 2 a QApplication (tests may create widgets).
#include <QtGlobal>

#if TESSALINE_TEST_APPLICATION == 0
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#elif TESSALINE_TEST_APPLICATION == 1
#include <QGuiApplication>
using TestApplication = QGuiApplication;
#elif TESSALINE_TEST_APPLICATION == 2
#include <QApplication>
using TestApplication = QApplication;
#else
#error "TESSALINE_TEST_APPLICATION is 0, 1 or 2"
#endif

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TestApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
