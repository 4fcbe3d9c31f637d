// Files that real writers made (tests/data/writers, made once by make-corpus.py there): our
// reader decodes each as the writer's own reader does, compared through a hash of the decoded
// pixels kept in the folder's manifest, so no writer and no PNG reader is needed here.
#include "model/core/Color.h"
#include "model/core/RasterImage.h"
#include "model/files/PictureImport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace tidemoor {
namespace {

const std::string kDir = TIDEMOOR_WRITERS_DIR;

struct Entry {
    std::string file;
    std::string writer;
    std::string size;
    std::string readerHash;
    std::string header;
    std::string ours; // "same", or why our reader decodes otherwise
};

void PrintTo(const Entry& e, std::ostream* os) {
    *os << e.file;
}

std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    std::stringstream in(line);
    for (std::string field; std::getline(in, field, '\t');)
        fields.push_back(field);
    return fields;
}

std::vector<Entry> Manifest() {
    std::vector<Entry> entries;
    std::ifstream in(kDir + "/MANIFEST.tsv");
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        const std::vector<std::string> f = Fields(line);
        if (f.size() == 7)
            entries.push_back({f[0], f[1], f[2], f[3], f[4], f[6]});
        else
            ADD_FAILURE() << "a manifest line without its seven fields: " << line;
    }
    return entries;
}

// The decoded pixels as red, green, blue bytes, the top row first.
std::vector<std::uint8_t> Rgb(const RasterImage& r) {
    std::vector<std::uint8_t> out;
    for (std::int32_t y = 0; y < r.Height(); ++y)
        for (std::int32_t x = 0; x < r.Width(); ++x) {
            const TColor c = r.ReadPixel(x, y);
            out.insert(out.end(), {RedOf(c), GreenOf(c), BlueOf(c)});
        }
    return out;
}

// FNV-1a, 64 bits, as the manifest's maker computes it.
std::string Hash(const std::vector<std::uint8_t>& bytes) {
    std::uint64_t h = 0xCBF29CE484222325u;
    for (std::uint8_t b : bytes)
        h = (h ^ b) * 0x100000001B3u;
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
    return text;
}

TEST(WritersCorpus, TheManifestListsEveryWriter) {
    std::vector<std::string> writers;
    for (const Entry& e : Manifest())
        if (std::find(writers.begin(), writers.end(), e.writer) == writers.end())
            writers.push_back(e.writer);
    std::sort(writers.begin(), writers.end());
    EXPECT_EQ(writers,
              (std::vector<std::string>{"GdkPixbuf", "GraphicsMagick", "ImageMagick", "Pillow",
                                        "Qt", "SDL", "ffmpeg", "libgd", "netpbm"}));
}

class WritersCorpus : public ::testing::TestWithParam<Entry> {};

std::vector<std::uint8_t> ReadRaw(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

int Width(std::uint32_t mask) {
    int n = 0;
    for (; mask != 0; mask &= mask - 1)
        ++n;
    return n;
}

TEST_P(WritersCorpus, DecodesAsTheWritersOwnReader) {
    const Entry& e = GetParam();
    RasterImage r;
    ImportWaterImage(kDir + "/" + e.file, r);
    EXPECT_EQ(std::to_string(r.Width()) + "x" + std::to_string(r.Height()), e.size);
    const std::vector<std::uint8_t> ours = Rgb(r);
    if (e.ours == "same") {
        EXPECT_EQ(Hash(ours), e.readerHash) << e.header;
        return;
    }
    // Channels of fewer than 8 bits are scaled by our own rule: the writer's reader's pixels,
    // kept beside the file, differ from ours by less than one step of each channel.
    ASSERT_EQ(e.ours.rfind("channels of fewer than 8 bits", 0), 0u) << e.ours;
    ASSERT_FALSE(r.IsIndexed());
    const std::vector<std::uint8_t> theirs =
        ReadRaw(kDir + "/" + e.file.substr(0, e.file.size() - 4) + ".rgb");
    ASSERT_EQ(Hash(theirs), e.readerHash) << "the kept pixels are the writer's reader's";
    ASSERT_EQ(theirs.size(), ours.size());
    const int bits[3] = {Width(r.Masks().red), Width(r.Masks().green), Width(r.Masks().blue)};
    bool anyDiffers = false;
    for (std::size_t i = 0; i < ours.size(); ++i) {
        const int step = 1 << (8 - bits[i % 3]);
        ASSERT_LT(std::abs(int(ours[i]) - int(theirs[i])), step)
            << "byte " << i << " (channel of " << bits[i % 3] << " bits)";
        anyDiffers = anyDiffers || ours[i] != theirs[i];
    }
    EXPECT_TRUE(anyDiffers) << "decodes as the writer's reader: mark it \"same\"";
}

INSTANTIATE_TEST_SUITE_P(Files, WritersCorpus, ::testing::ValuesIn(Manifest()),
                         [](const auto& info) {
                             std::string name =
                                 info.param.file.substr(0, info.param.file.size() - 4);
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

} // namespace
} // namespace tidemoor
