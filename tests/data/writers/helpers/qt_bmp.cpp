// Saves raw RGBA pixels as a BMP with Qt in a given format, or loads a BMP with Qt and prints its
// pixels as RGB.
//   save W H FORMAT IN OUT   (FORMAT: rgb32, argb32, indexed8, mono, rgb16, rgb888)
//   load FILE                (prints W H, a newline, then W*H*3 bytes)
#include <QFile>
#include <QImage>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "load") == 0) {
        QImage im(QString::fromLocal8Bit(argv[2]));
        if (im.isNull())
            return 1;
        im = im.convertToFormat(QImage::Format_RGB888);
        std::printf("%d %d\n", im.width(), im.height());
        for (int y = 0; y < im.height(); ++y)
            std::fwrite(im.constScanLine(y), 1, std::size_t(im.width()) * 3, stdout);
        return 0;
    }
    if (argc != 7 || std::strcmp(argv[1], "save") != 0)
        return 2;
    const int w = std::atoi(argv[2]), h = std::atoi(argv[3]);
    QFile in(QString::fromLocal8Bit(argv[5]));
    if (!in.open(QIODevice::ReadOnly))
        return 3;
    const QByteArray raw = in.readAll();
    const QImage rgba(reinterpret_cast<const uchar*>(raw.constData()), w, h, w * 4,
                      QImage::Format_RGBA8888);
    const char* f = argv[4];
    QImage out = std::strcmp(f, "rgb32") == 0      ? rgba.convertToFormat(QImage::Format_RGB32)
                 : std::strcmp(f, "argb32") == 0   ? rgba.convertToFormat(QImage::Format_ARGB32)
                 : std::strcmp(f, "indexed8") == 0 ? rgba.convertToFormat(QImage::Format_Indexed8)
                 : std::strcmp(f, "mono") == 0     ? rgba.convertToFormat(QImage::Format_Mono)
                 : std::strcmp(f, "rgb16") == 0    ? rgba.convertToFormat(QImage::Format_RGB16)
                                                   : rgba.convertToFormat(QImage::Format_RGB888);
    return out.save(QString::fromLocal8Bit(argv[6]), "BMP") ? 0 : 1;
}
