// Build step: writes the application icon for the desktop's icon theme, drawn anew at each side
// given (SIDE/SIDExSIDE/apps/tidemoor.png under FOLDER), and a scalable one
// (scalable/apps/tidemoor.svg) that holds the largest of them as a PNG.
#include "resources/Artwork.h"
#include "ui/view/DisplayImage.h"

#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QString>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

namespace {

void Write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!QDir().mkpath(QFileInfo(path).path()) || !file.open(QIODevice::WriteOnly) ||
        file.write(bytes) != bytes.size() || !file.flush())
        throw std::runtime_error("cannot write " + path.toStdString());
}

QByteArray Png(int side) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!tidemoor::ui::ToDisplayImage(tidemoor::artwork::DrawIcon(side)).save(&buffer, "PNG"))
        throw std::runtime_error("cannot encode the icon at " + std::to_string(side));
    return bytes;
}

// The picture at its own size: software centres and icon themes scale it from there.
QByteArray Svg(int side, const QByteArray& png) {
    const QByteArray size = QByteArray::number(side);
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" "
           "xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"" +
           size + "\" height=\"" + size + "\" viewBox=\"0 0 " + size + " " + size +
           "\">\n<image width=\"" + size + "\" height=\"" + size +
           "\" xlink:href=\"data:image/png;base64," + png.toBase64() + "\"/>\n</svg>\n";
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s FOLDER SIDE...\n", argv[0]);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    try {
        int largest = 0;
        QByteArray largestPng;
        for (int i = 2; i < argc; ++i) {
            int side = 0;
            const char* end = argv[i] + std::strlen(argv[i]);
            if (std::from_chars(argv[i], end, side).ptr != end || side < 1) {
                std::fprintf(stderr, "not a side: %s\n", argv[i]);
                return 2;
            }
            const QByteArray png = Png(side);
            Write(QString("%1/%2x%2/apps/tidemoor.png").arg(folder, QString::number(side)), png);
            if (side > largest) {
                largest = side;
                largestPng = png;
            }
        }
        Write(folder + "/scalable/apps/tidemoor.svg", Svg(largest, largestPng));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
