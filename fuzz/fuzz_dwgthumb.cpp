// Fuzz target: the DWG preview reader on any bytes, and the fitting of
// whatever picture it decodes into a grid slot.
#include "library/thumbfit.h"
#include "preview/dwgthumbnail.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>

#include <cstddef>
#include <cstdint>

// Decoder warnings on damaged pictures are expected by the thousand.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QBuffer file;
    file.setData(reinterpret_cast<const char*>(data), qsizetype(size));
    file.open(QIODevice::ReadOnly);
    QImage picture;
    if (preview::LoadDwgThumbnail(file, picture)) {
        QImage slot(43, 43, QImage::Format_RGB32);
        library::fitPictureIntoSlot(picture, slot, true);
        library::fitPictureIntoSlot(picture, slot, false);
    }
    return 0;
}
