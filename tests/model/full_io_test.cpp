// Whole reads and writes: every byte through, again after a signal, and a stop that says why.
#include "TempDir.h"

#include "model/core/FullIo.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <pthread.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace tidemoor {
namespace {

// One call of a scripted transfer: what it returns, and errno when that is negative.
struct Call {
    ssize_t result;
    int error = 0;
};

struct ScriptCase {
    const char* name;
    std::uint64_t total;
    std::vector<Call> calls;
    std::uint64_t done;
    int error;
    std::vector<std::uint64_t> startedAt; // the done each call was made from
};

TEST(FullIo, RetriesAfterASignalGoesOnAfterShortCallsAndStopsAtTheFirstFailure) {
    const ScriptCase cases[] = {
        {"whole at once", 6, {{6}}, 6, 0, {0}},
        {"short calls", 6, {{2}, {3}, {1}}, 6, 0, {0, 2, 5}},
        {"signals before and between", 5, {{-1, EINTR}, {3}, {-1, EINTR}, {2}}, 5, 0, {0, 0, 3, 3}},
        {"end of the file", 8, {{3}, {0}}, 3, 0, {0, 3}},
        {"failure after a signal", 8, {{-1, EINTR}, {4}, {-1, EIO}}, 4, EIO, {0, 0, 4}},
        {"nothing to do", 0, {}, 0, 0, {}},
    };
    for (const ScriptCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::size_t next = 0;
        std::vector<std::uint64_t> startedAt;
        const IoResult r = TransferFully(c.total, [&](std::uint64_t done) -> ssize_t {
            startedAt.push_back(done);
            const Call call = c.calls.at(next++);
            errno = call.error;
            return call.result;
        });
        EXPECT_EQ(r.done, c.done);
        EXPECT_EQ(r.error, c.error);
        EXPECT_EQ(next, c.calls.size());
        EXPECT_EQ(startedAt, c.startedAt);
    }
}

TEST(FullIo, ReadsAtAnOffsetUpToTheEndOfTheFile) {
    testing::TempDir dir;
    std::vector<std::uint8_t> bytes(1000);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = std::uint8_t(i * 7 + 3);
    testing::WriteBytes(dir.File("f"), bytes);
    const int fd = ::open(dir.File("f").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    struct Case {
        std::uint64_t at;
        std::size_t n, done;
    };
    for (const Case c : {Case{0, 1000, 1000}, Case{10, 20, 20}, Case{990, 20, 10}, Case{1000, 5, 0},
                         Case{5000, 5, 0}}) {
        SCOPED_TRACE(c.at);
        std::vector<std::uint8_t> got(c.n, 0xEE);
        const IoResult r = ReadFullAt(fd, got.data(), c.n, c.at);
        EXPECT_EQ(r.done, c.done);
        EXPECT_EQ(r.error, 0);
        for (std::size_t i = 0; i < c.done; ++i)
            ASSERT_EQ(got[i], bytes[c.at + i]) << i;
    }
    ::close(fd);
}

TEST(FullIo, WritesInPlaceAndAtTheEnd) {
    testing::TempDir dir;
    const int fd = ::open(dir.File("f").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    const std::uint8_t head[] = {1, 2, 3, 4, 5, 6};
    const std::uint8_t patch[] = {9, 8};
    EXPECT_EQ(WriteFull(fd, head, sizeof head).done, sizeof head);
    EXPECT_EQ(WriteFullAt(fd, patch, sizeof patch, 2).done, sizeof patch);
    EXPECT_EQ(WriteFullAt(fd, patch, sizeof patch, 8).done, sizeof patch);
    ::close(fd);
    EXPECT_EQ(testing::ReadBytes(dir.File("f")),
              (std::vector<std::uint8_t>{1, 2, 9, 8, 5, 6, 0, 0, 9, 8}));
}

TEST(FullIo, SaysWhyItStopped) {
    const std::uint8_t byte = 1;
    std::uint8_t out = 0;
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const IoResult wrongEnd = WriteFull(pipeFds[0], &byte, 1);
    EXPECT_EQ(wrongEnd.done, 0u);
    EXPECT_EQ(wrongEnd.error, EBADF);
    const IoResult noOffset = ReadFullAt(pipeFds[0], &out, 1, 0);
    EXPECT_EQ(noOffset.error, ESPIPE);
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    // A device that takes nothing: a write that puts nothing out means there is no room.
    const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    if (full >= 0) {
        const IoResult noRoom = WriteFull(full, &byte, 1);
        EXPECT_EQ(noRoom.done, 0u);
        EXPECT_EQ(noRoom.error, ENOSPC);
        ::close(full);
    }
}

std::atomic<int> signalsSeen{0};
void CountSignal(int) {
    signalsSeen.fetch_add(1);
}

// A writer blocked on a full pipe is interrupted by signals (no SA_RESTART): the first one after
// a part went out makes the write return short, the next one, with nothing out, makes it fail with
// EINTR. The reader drains the pipe slowly in between: every byte arrives.
TEST(FullIo, AWriteInterruptedBySignalsPutsEveryByteThrough) {
    struct sigaction action {
    }, old{};
    action.sa_handler = CountSignal;
    sigemptyset(&action.sa_mask);
    ASSERT_EQ(::sigaction(SIGUSR1, &action, &old), 0);
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    std::vector<std::uint8_t> bytes(std::size_t(1) << 19);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = std::uint8_t(i ^ (i >> 8));
    IoResult written;
    std::atomic<bool> finished{false};
    std::thread writer([&] {
        written = WriteFull(pipeFds[1], bytes.data(), bytes.size());
        finished = true;
        ::close(pipeFds[1]);
    });
    std::vector<std::uint8_t> got;
    std::vector<std::uint8_t> chunk(16384);
    for (int round = 0;; ++round) {
        for (int i = 0; i < 2 && !finished && round < 20; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
            ::pthread_kill(writer.native_handle(), SIGUSR1);
        }
        const ssize_t n = ::read(pipeFds[0], chunk.data(), chunk.size());
        if (n < 0 && errno == EINTR)
            continue;
        ASSERT_GE(n, 0);
        if (n == 0)
            break;
        got.insert(got.end(), chunk.begin(), chunk.begin() + n);
    }
    writer.join();
    ::close(pipeFds[0]);
    ::sigaction(SIGUSR1, &old, nullptr);
    EXPECT_GT(signalsSeen.load(), 0);
    EXPECT_EQ(written.done, bytes.size());
    EXPECT_EQ(written.error, 0);
    EXPECT_TRUE(got == bytes);
}

} // namespace
} // namespace tidemoor
