#include "model/files/PictureImport.h"

#include "model/codecs/BmpCodec.h"
#include "model/codecs/ByteSource.h"
#include "model/codecs/PictureFormat.h"
#include "model/files/PictureFile.h"

#include <algorithm>

namespace tidemoor {

void ImportWaterImage(const std::string& path, RasterImage& raster) {
    NoProgress quiet;
    ImportWaterImage(path, raster, quiet);
}

namespace {

// Passes reads through and reports the furthest byte reached, in hundredths of the file.
class ReportingSource final : public ByteSource {
public:
    ReportingSource(ByteSource& source, Progress& progress) : source_(source), progress_(progress) {
        progress_.SetMaximum(100);
    }
    std::uint64_t Size() const override { return source_.Size(); }
    std::size_t ReadAt(std::uint64_t offset, std::uint8_t* dst, std::size_t n) override {
        const std::size_t got = source_.ReadAt(offset, dst, n);
        const std::uint64_t size = source_.Size();
        const int percent = size ? static_cast<int>(std::min(offset + got, size) * 100 / size) : 0;
        if (percent > shown_) {
            shown_ = percent;
            progress_.SetPosition(percent);
        }
        return got;
    }

private:
    ByteSource& source_;
    Progress& progress_;
    int shown_ = -1;
};

} // namespace

void ImportWaterImage(const std::string& path, RasterImage& raster, Progress& progress) {
    RowsHeld held;
    ImportWaterImage(path, raster, progress, held);
}

void ImportWaterImage(const std::string& path, RasterImage& raster, Progress& progress,
                      RowsHeld& held) {
    raster = RasterImage{};
    ReadPictureFile(path, [&](ByteSource& source) {
        ReportingSource reporting(source, progress);
        DecodePicture(reporting, raster);
        // The headers again, already checked: only an uncompressed BMP can be cut short.
        held = DetectPictureFormat(source) == PictureFormat::Bmp && !raster.IsEmpty()
                   ? RowsHeldOf(ReadBmpLayout(source, true))
                   : RowsHeld{raster.Height(), raster.Height()};
    });
}

void ReadPictureFile(const std::string& path, const std::function<void(ByteSource&)>& read) {
    // Opened without blocking and only when it is a regular file: a pipe or a device fails at once.
    PictureFile file = OpenPictureFile(path);
    read(file);
}

PicturePreview PreviewPictureFile(const std::string& path, std::int32_t side) {
    PicturePreview preview;
    ReadPictureFile(path, [&](ByteSource& source) { preview = PreviewPicture(source, side); });
    return preview;
}

} // namespace tidemoor
