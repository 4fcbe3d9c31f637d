// Draws the embedded pictures into a folder, one device-independent bitmap per name; the build
// embeds them from there. With --bmp it writes them as BMP files to look at, and with --example
// it writes the example water image for new users.
#include "resources/Artwork.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

bool WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    out.close();
    if (!out) {
        std::cerr << "draw_pictures: cannot write " << path << "\n";
        return false;
    }
    return true;
}

int Usage() {
    std::cerr << "usage: draw_pictures FOLDER          the embedded pictures as DIBs\n"
                 "       draw_pictures --bmp FOLDER    the same as BMP files\n"
                 "       draw_pictures --example FILE  the example water image (BMP)\n"
                 "       draw_pictures --scan FILE     the same as a scan, for Clean Up (BMP)\n";
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    using namespace tidemoor::artwork;
    if (argc == 3 && std::strcmp(argv[1], "--example") == 0) {
        const auto image = DrawExampleWater(kExampleWidth, kExampleHeight);
        return WriteFile(argv[2], EncodeBmpFile(image, {2834, 0, 0})) ? 0 : 1;
    }
    if (argc == 3 && std::strcmp(argv[1], "--scan") == 0) {
        const auto image = DrawExampleScan(kExampleWidth, kExampleHeight);
        return WriteFile(argv[2], EncodeBmpFile(image, {2834, 0, 0})) ? 0 : 1;
    }
    const bool bmp = argc == 3 && std::strcmp(argv[1], "--bmp") == 0;
    if (argc != 2 && !bmp)
        return Usage();
    const std::filesystem::path folder = argv[argc - 1];
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    for (std::string_view name : kPictureNames) {
        std::vector<std::uint8_t> bytes = DrawPictureDib(name);
        if (bmp)
            bytes = AddFileHeader(bytes);
        if (!WriteFile(folder / (std::string(name) + (bmp ? ".bmp" : "")), bytes))
            return 1;
    }
    return 0;
}
