// Build step: writes the embedded application icon as a PNG for the desktop's icon theme.
#include "model/core/Exceptions.h"
#include "resources/Resources.h"
#include "ui/view/DisplayImage.h"

#include <QImage>

#include <cstdio>

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.png\n", argv[0]);
        return 2;
    }
    try {
        tidemoor::RasterImage icon;
        tidemoor::LoadResourcePicture("MAINICON", icon);
        if (!tidemoor::ui::ToDisplayImage(icon).save(QString::fromLocal8Bit(argv[1]), "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", argv[1]);
            return 1;
        }
    } catch (const tidemoor::Exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
