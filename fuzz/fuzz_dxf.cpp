// libFuzzer target: the DXF probes and reader on arbitrary bytes, then the
// whole loading sequence (LoadDxfFile and PrepareDrawing) on the same file.
// The file is written into the temporary folder for each input and removed
// after it, so that no run leaves files behind.
#include "dxf_exercise.h"
#include "dxf_prepare_exercise.h"

#include <QDir>
#include <QFile>

#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QString path =
        QDir::tempPath() + QStringLiteral("/fuzz_dxf_%1.dxf").arg(qint64(getpid()));
    dxffuzz::exercise(data, size, path);
    dxffuzz::prepareExercise(path);
    QFile::remove(path);
    return 0;
}
