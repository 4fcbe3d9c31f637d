#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tidemoor::testing {

// A place in the base record of a journal as the editor writes it: the file's magic (8 bytes),
// then the record's marker (4), kind (1) and length (8), its fields, the picture's pixels and the
// record's digest (8). Found from the file's own bytes, so one bit can be flipped there.
struct BasePlace {
    std::string name;
    std::size_t at = 0;
};

inline std::uint64_t LoadLittle(const std::vector<std::uint8_t>& bytes, std::size_t at, int n) {
    std::uint64_t v = 0;
    for (int i = n - 1; i >= 0; --i)
        v = (v << 8) | bytes.at(at + std::size_t(i));
    return v;
}

// The places of the base record of journal, whose base holds a picture.
inline std::vector<BasePlace> BasePlaces(const std::vector<std::uint8_t>& journal) {
    const std::size_t record = 8;
    const std::size_t payload = record + 13;
    const std::size_t digest = payload + std::size_t(LoadLittle(journal, record + 5, 8));
    const std::size_t name = payload + 8; // after the time
    const std::size_t imported = name + 4 + std::size_t(LoadLittle(journal, name, 4));
    const std::size_t width = imported + 8 + 17 + 1; // the wave memory, whether a picture follows
    const std::size_t table = width + 4 + 4 + 1 + 1 + 12;
    const std::size_t colours = std::size_t(LoadLittle(journal, table, 4));
    std::size_t origin = table + 4 + 4 * colours;
    std::size_t pixels = origin + 1;
    if (journal.at(origin) == 1)
        pixels += 1 + 4 + 4 * std::size_t(LoadLittle(journal, origin + 2, 4));
    std::vector<BasePlace> places = {
        {"the record's marker", record},
        {"its kind", record + 4},
        {"its length, low byte", record + 5},
        {"its length, high byte", record + 12},
        {"the picture's name", name + 4},
        {"the imported size", imported},
        {"the picture's width", width},
        {"its height", width + 4},
        {"its depth", width + 8},
        {"its palette's size", table},
        {"the first pixel", pixels},
        {"a middle pixel", (pixels + digest) / 2},
        {"the last pixel", digest - 1},
        {"the digest's first byte", digest},
        {"the digest's last byte", digest + 7},
    };
    if (colours > 0)
        places.push_back({"the palette's last colour", table + 4 * colours});
    return places;
}

} // namespace tidemoor::testing
