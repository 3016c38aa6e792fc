// tessaline-tool preview INPUT.dwg OUTPUT.(png|bmp): the preview embedded in a
// drawing, as the reader decodes it, unfitted.
#include "command.h"
#include "imagefile.h"

#include "preview/dwgthumbnail.h"

#include <QFile>
#include <QImage>
#include <QTextStream>

namespace {

// What the preview command says of a file that is not a DWG drawing: a file
// named as a DXF drawing is told where its picture comes from; any other is
// only said not to be a DWG drawing.
QString notADwgMessage(const QString& input)
{
    if (input.endsWith(QStringLiteral(".dxf"), Qt::CaseInsensitive))
        return QStringLiteral("%1: not a DWG drawing; a DXF drawing holds no preview (use thumbnail or render)")
            .arg(input);
    return QStringLiteral("%1: not a DWG drawing").arg(input);
}

int runPreview(const QStringList& args)
{
    if (args.size() != 2)
        return toolError(QStringLiteral("usage: preview INPUT.dwg OUTPUT.(png|bmp)"));
    const QString& input = args[0];
    const QString& output = args[1];
    if (!hasImageExtension(output, {QStringLiteral(".png"), QStringLiteral(".bmp")}))
        return toolError(QStringLiteral("%1: the output must end in .png or .bmp").arg(output));
    QFile file(input);
    if (!file.open(QIODevice::ReadOnly))
        return toolError(QStringLiteral("%1: %2").arg(input, file.errorString()));
    if (!file.peek(2).startsWith("AC"))  // every DWG file starts with its version, "AC10.."
        return toolError(notADwgMessage(input));
    QImage picture;
    if (!preview::LoadDwgThumbnail(file, picture)) {
        QTextStream(stderr) << "tessaline-tool: " << input << ": no usable preview\n";
        return 1;
    }
    QString error;
    if (!writeImageFile(picture, output, &error))
        return toolError(QStringLiteral("%1: %2").arg(output, error));
    return 0;
}

const ToolCommand preview{"preview", "preview INPUT.dwg OUTPUT.(png|bmp)", runPreview};

} // namespace
