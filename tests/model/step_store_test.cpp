// A step's bytes come back exactly, whether they stayed in memory or went to a temporary file.
#include "TempDir.h"

#include "model/core/Exceptions.h"
#include "model/history/StepStore.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace tidemoor {
namespace {

// Multiplying by 131 changes every byte from its neighbour, and the `i >> 9` term shifts the
// sequence by one every 512 bytes. Without it the bytes would repeat every 256, and a block read
// from the wrong offset could still match. With seed 1, byte 0 is 1, byte 1 is 132 and byte 512 is
// 2.
std::vector<std::uint8_t> Pattern(std::size_t size, std::uint8_t seed) {
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = std::uint8_t(seed + i * 131 + (i >> 9));
    return bytes;
}

// Appends pieces of the given sizes and reads them back in pieces of other sizes.
std::vector<std::uint8_t> RoundTrip(StepStore& store, const std::vector<std::size_t>& pieces,
                                    std::vector<std::uint8_t>& written) {
    std::uint8_t seed = 1;
    for (std::size_t size : pieces) {
        // Each piece gets its own seed, so pieces that come back swapped or repeated no longer
        // match.
        const auto bytes = Pattern(size, seed++);
        store.Append(bytes.data(), bytes.size());
        written.insert(written.end(), bytes.begin(), bytes.end());
    }
    // Appending ends here; the reader is opened on the finished store.
    store.Finish();
    std::vector<std::uint8_t> read(written.size());
    StepStore::Reader in(store);
    std::size_t at = 0;
    // Read sizes run 1, 10, 37, 118 and so on, so they do not line up with the appended pieces.
    // The last one is cut to what is left, and an empty store skips the loop.
    for (std::size_t step = 1; at < read.size(); step = step * 3 + 7) {
        const std::size_t take = std::min(step, read.size() - at);
        in.Read(read.data() + at, take);
        at += take;
    }
    EXPECT_TRUE(in.AtEnd());
    return read;
}

TEST(StepStore, BytesComeBackExactlyFromMemoryOrFromTheFile) {
    struct Case {
        const char* name;
        std::size_t limit;
        std::vector<std::size_t> pieces;
        bool inFile;
    };
    // The limit is compared with the running total: 1000 and 3000 fit in 4096, and the next 5000
    // push the store into its file.
    const Case cases[] = {
        {"small, in memory", 1 << 20, {1, 20, 300}, false},
        {"across memory chunks", 64 << 20, {700000, 900000, 1500000, 3}, false},
        {"past the limit", 4096, {1000, 3000, 5000, 1}, true},
        {"one piece past the limit", 4096, {10000}, true},
        {"past the file's buffer", 1000, {300000, 7, 600000}, true},
        {"nothing at all", 0, {}, false},
    };
    for (const Case& c : cases) {
        testing::TempDir folder;
        StepStore store(c.limit, folder.Path().string());
        std::vector<std::uint8_t> written;
        // The macro holds `written` by reference and compares only after RoundTrip has filled it.
        EXPECT_EQ(RoundTrip(store, c.pieces, written), written) << c.name;
        EXPECT_EQ(store.Size(), written.size()) << c.name;
        EXPECT_EQ(store.InFile(), c.inFile) << c.name;
        EXPECT_LE(store.MemoryBytes(), std::max<std::size_t>(c.limit, 1)) << c.name;
        // The file has no name: nothing is left in the folder.
        EXPECT_TRUE(folder.Names().empty()) << c.name;
        // Read again: a store can be read any number of times.
        std::vector<std::uint8_t> again(written.size());
        StepStore::Reader in(store);
        in.Read(again.data(), again.size());
        EXPECT_EQ(again, written) << c.name;
    }
}

TEST(StepStore, ReadingPastTheEndIsAReadError) {
    // The 100 bytes fit under the first limit and exceed the second, so both kinds of storage must
    // fail alike.
    for (std::size_t limit : {std::size_t(1) << 20, std::size_t(16)}) {
        StepStore store(limit);
        const auto bytes = Pattern(100, 9);
        store.Append(bytes.data(), bytes.size());
        store.Finish();
        StepStore::Reader in(store);
        std::vector<std::uint8_t> out(101);
        in.Skip(40);
        try {
            in.Read(out.data(), 61);
            FAIL() << "read past the end";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Kind(), ErrorKind::ReadError);
        }
        // The refused read of 61 must not have moved the position: the 60 bytes left after the
        // skip, 40 to 99, still come out.
        in.Read(out.data(), 60);
        EXPECT_TRUE(std::equal(out.begin(), out.begin() + 60, bytes.begin() + 40));
        EXPECT_THROW(in.Skip(1), Exception);
    }
}

TEST(StepStore, AFolderThatCannotHoldTheFileRefusesTheBytes) {
    testing::TempDir folder;
    // Construction succeeds even with a missing folder; the error appears only when 50 + 500 bytes
    // exceed the limit of 100.
    StepStore store(100, folder.File("no-such-folder"));
    const auto small = Pattern(50, 3);
    store.Append(small.data(), small.size()); // still in memory
    const auto big = Pattern(500, 4);
    try {
        store.Append(big.data(), big.size());
        FAIL() << "no file could be made";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Kind(), ErrorKind::CannotCreate);
    }
}

} // namespace
} // namespace tidemoor
