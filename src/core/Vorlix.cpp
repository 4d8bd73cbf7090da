#include <QApplication>
#include <cstdio>

#include "platform/seams.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    std::printf("Vorlix program folder: %s\n", seams::programDir().toLocal8Bit().constData());
    return 0;
}
