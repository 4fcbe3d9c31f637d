#include "resources/Resources.h"

#include "model/codecs/BmpCodec.h"
#include "model/core/Exceptions.h"

#include <QByteArray>
#include <QResource>
#include <QString>

#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace tidemoor {
namespace {

// Picture names are letters, digits and underscores: nothing else can reach into the resource
// tree (an empty name would name the folder itself).
bool IsPictureName(std::string_view name) {
    if (name.empty())
        return false;
    for (char c : name)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
              c == '_'))
            return false;
    return true;
}

} // namespace

std::span<const std::uint8_t> FindResourcePicture(std::string_view name) {
    if (!IsPictureName(name))
        return {};
    // The pictures are stored compressed; each is unpacked once, on first use, and kept for the
    // program's life so the returned bytes stay valid.
    static std::mutex mutex;
    static std::map<std::string, QByteArray, std::less<>> unpacked;
    const std::lock_guard<std::mutex> lock(mutex);
    auto it = unpacked.find(name);
    if (it == unpacked.end()) {
        const QResource resource(QStringLiteral(":/tidemoor/pictures/") +
                                 QString::fromLatin1(name.data(), qsizetype(name.size())));
        if (!resource.isValid() || resource.size() == 0)
            return {};
        it = unpacked.emplace(std::string(name), resource.uncompressedData()).first;
    }
    const QByteArray& bytes = it->second;
    return {reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size())};
}

void LoadResourcePicture(std::string_view name, RasterImage& raster) {
    const std::span<const std::uint8_t> dib = FindResourcePicture(name);
    if (dib.empty())
        throw Exception(ErrorKind::ResourceMissing, "Resource " + std::string(name) + " not found");
    RasterImage picture;
    ReadDib(dib, picture);
    raster = std::move(picture);
}

} // namespace tidemoor
