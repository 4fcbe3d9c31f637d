// The BMP conformance suite, read where it lies: every image its index accepts decodes to its
// reference picture, every image it rejects fails with one of the reader's messages, and the rest
// load or fail cleanly.
#include "model/core/Exceptions.h"
#include "model/files/PictureImport.h"

#include <QImage>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace tidemoor {
namespace {

namespace fs = std::filesystem;

const fs::path kSuite = TIDEMOOR_BMPSUITE_DIR;

struct Entry {
    std::string folder;
    std::string file;
    std::vector<std::string> references;
    std::string outcome; // accept, reject or either
    std::string check;
    std::string Path() const { return (kSuite / folder / file).string(); }
};

std::string Trim(const std::string& s) {
    const auto b = s.find_first_not_of(" *");
    const auto e = s.find_last_not_of(" *");
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

std::vector<std::string> Cells(const std::string& line) {
    std::vector<std::string> cells;
    if (line.empty() || line[0] != '|')
        return cells;
    std::stringstream in(line.substr(1));
    std::string cell;
    while (std::getline(in, cell, '|'))
        cells.push_back(Trim(cell));
    return cells;
}

// The rows of INDEX.md's main table.
std::vector<Entry> ReadIndex() {
    std::vector<Entry> entries;
    std::ifstream in(kSuite / "INDEX.md");
    std::string line;
    while (std::getline(in, line)) {
        const std::vector<std::string> c = Cells(line);
        if (c.size() < 12 || c[1].size() < 5 || c[1].substr(c[1].size() - 4) != ".bmp")
            continue;
        Entry e{c[0], c[1], {}, c[10], c[11]};
        std::stringstream refs(c[9]);
        std::string ref;
        while (std::getline(refs, ref, ','))
            if (Trim(ref).ends_with(".png"))
                e.references.push_back(Trim(ref));
        entries.push_back(e);
    }
    return entries;
}

// The reference to compare with: skipped RLE pixels are black here (the "-b" variant), pixels
// are square (the "-e" variant), otherwise the first listed. The bad-file rows that say "= pal1"
// show the pal1 picture.
std::string ChooseReference(const Entry& e) {
    for (const char* suffix : {"-b.png", "-e.png"})
        for (const std::string& r : e.references)
            if (r.ends_with(suffix))
                return r;
    if (!e.references.empty())
        return e.references.front();
    if (e.check.find("= pal1") != std::string::npos)
        return "pal1.png";
    return {};
}

bool SuiteThere() {
    return fs::exists(kSuite / "INDEX.md");
}

const std::set<std::string> kMessages{"Stream read error", "Bitmap image is not valid"};

// Reads a file, returning the message of a failure ("" on success) and checking that a failure
// leaves the raster empty.
std::string Load(const std::string& path, RasterImage& r) {
    r = RasterImage(1, 1, 24);
    try {
        ImportWaterImage(path, r);
        return {};
    } catch (const Exception& e) {
        EXPECT_TRUE(r.IsEmpty()) << path;
        return e.Message();
    }
}

bool ByteMasks(const RasterImage& r) {
    if (r.BitsPerPixel() != 32)
        return r.BitsPerPixel() != 16;
    for (std::uint32_t m : {r.Masks().red, r.Masks().green, r.Masks().blue})
        if (m != 0xFF && m != 0xFF00 && m != 0xFF0000 && m != 0xFF000000)
            return false;
    return true;
}

// Largest per-channel difference from the reference, and how many pixels differ at all.
struct Difference {
    int largest = 0;
    int pixels = 0;
    int transparent = 0;
};

Difference Compare(const RasterImage& r, const QImage& reference, bool swapRedGreen) {
    Difference d;
    for (int y = 0; y < r.Height(); ++y)
        for (int x = 0; x < r.Width(); ++x) {
            const TColor c = r.ReadPixel(x, y);
            const QRgb q = reference.pixel(x, y);
            // A fully transparent reference pixel shows no colour to compare with.
            if (qAlpha(q) == 0) {
                ++d.transparent;
                continue;
            }
            const int red = swapRedGreen ? qGreen(q) : qRed(q);
            const int green = swapRedGreen ? qRed(q) : qGreen(q);
            const int diff = std::max({std::abs(RedOf(c) - red), std::abs(GreenOf(c) - green),
                                       std::abs(BlueOf(c) - qBlue(q))});
            d.largest = std::max(d.largest, diff);
            d.pixels += diff != 0;
        }
    return d;
}

TEST(BmpSuite, IndexListsEveryImageOfTheSuite) {
    if (!SuiteThere())
        GTEST_SKIP() << "conformance suite not found at " << kSuite;
    std::set<std::string> listed;
    for (const Entry& e : ReadIndex())
        listed.insert(e.folder + "/" + e.file);
    std::set<std::string> present;
    for (const char* folder : {"g", "q", "b", "x"})
        for (const auto& f : fs::directory_iterator(kSuite / folder))
            if (f.path().extension() == ".bmp")
                present.insert(std::string(folder) + "/" + f.path().filename().string());
    EXPECT_EQ(listed, present);
}

TEST(BmpSuite, AcceptedImagesMatchTheirReferences) {
    if (!SuiteThere())
        GTEST_SKIP() << "conformance suite not found at " << kSuite;
    int compared = 0;
    for (const Entry& e : ReadIndex()) {
        if (e.outcome != "accept" || e.file == "shortfile.bmp" || e.file == "pal8badindex.bmp")
            continue;
        SCOPED_TRACE(e.folder + "/" + e.file);
        RasterImage r;
        ASSERT_EQ(Load(e.Path(), r), "");
        const std::string refName = ChooseReference(e);
        ASSERT_FALSE(refName.empty());
        const QImage ref = QImage(QString::fromStdString((kSuite / "html" / refName).string()))
                               .convertToFormat(QImage::Format_ARGB32);
        ASSERT_FALSE(ref.isNull()) << refName;
        ASSERT_EQ(r.Width(), ref.width());
        ASSERT_EQ(r.Height(), ref.height());
        // This file's pixels are stored with red and green swapped; only its profile, which
        // the reader does not apply, swaps them back.
        const bool swap = e.file == "rgb24prof2.bmp";
        const Difference d = Compare(r, ref, swap);
        // Channels narrower or wider than 8 bits may be widened differently by one step.
        const int tolerance = ByteMasks(r) ? 0 : 1;
        EXPECT_LE(d.largest, tolerance) << d.pixels << " pixels differ, against " << refName;
        EXPECT_LT(d.transparent, r.Width() * r.Height() / 10);
        ++compared;
    }
    EXPECT_GT(compared, 60);
}

TEST(BmpSuite, RejectedImagesFailWithAReaderMessage) {
    if (!SuiteThere())
        GTEST_SKIP() << "conformance suite not found at " << kSuite;
    for (const Entry& e : ReadIndex()) {
        if (e.outcome != "reject")
            continue;
        SCOPED_TRACE(e.folder + "/" + e.file);
        RasterImage r;
        const std::string message = Load(e.Path(), r);
        EXPECT_EQ(kMessages.count(message), 1u) << "\"" << message << "\"";
    }
}

TEST(BmpSuite, OpenCasesLoadOrFailCleanly) {
    if (!SuiteThere())
        GTEST_SKIP() << "conformance suite not found at " << kSuite;
    for (const Entry& e : ReadIndex()) {
        if (e.outcome != "either")
            continue;
        SCOPED_TRACE(e.folder + "/" + e.file);
        RasterImage r;
        const std::string message = Load(e.Path(), r);
        if (message.empty()) {
            EXPECT_EQ(r.Width(), 127);
            EXPECT_EQ(r.Height(), 64);
        } else {
            EXPECT_EQ(kMessages.count(message), 1u) << message;
        }
    }
}

TEST(BmpSuite, ShortFileKeepsWhatItHasAndZeroesTheRest) {
    if (!SuiteThere())
        GTEST_SKIP() << "conformance suite not found at " << kSuite;
    RasterImage shortFile, whole;
    ASSERT_EQ(Load((kSuite / "b" / "shortfile.bmp").string(), shortFile), "");
    ASSERT_EQ(Load((kSuite / "g" / "pal1.bmp").string(), whole), "");
    ASSERT_EQ(shortFile.Height(), 64);
    // 211 of 1024 pixel bytes at 16 a row: the bottom 13 rows and 3 bytes (24 pixels) of the 14th.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 127; ++x) {
            const int fromBottom = 63 - y;
            const bool covered = fromBottom < 13 || (fromBottom == 13 && x < 24);
            ASSERT_EQ(shortFile.ReadRaw(x, y), covered ? whole.ReadRaw(x, y) : 0u)
                << x << ", " << y;
        }
}

TEST(BmpSuite, IndicesPastTheTableReadBlack) {
    if (!SuiteThere())
        GTEST_SKIP() << "conformance suite not found at " << kSuite;
    RasterImage r;
    ASSERT_EQ(Load((kSuite / "b" / "pal8badindex.bmp").string(), r), "");
    ASSERT_EQ(r.ColorTable().size(), 101u);
    int past = 0;
    for (int y = 0; y < r.Height(); ++y)
        for (int x = 0; x < r.Width(); ++x) {
            const std::uint32_t index = r.ReadRaw(x, y);
            if (index >= 101) {
                ++past;
                EXPECT_EQ(r.ReadPixel(x, y), clBlack);
            } else {
                EXPECT_EQ(r.ReadPixel(x, y), r.ColorTable()[index]);
            }
        }
    EXPECT_GT(past, 0);
}

} // namespace
} // namespace tidemoor
