#include "model/core/ThreadStart.h"
#include "model/core/WorkerTeam.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace tidemoor {
namespace {

// Every part of every job runs once, part 0 on the calling thread, whether the team has its
// helpers, fewer of them or none; a helper's worker number stays its own.
TEST(WorkerTeam, RunsEveryPartOnceJobAfterJobWithOrWithoutHelpers) {
    for (int allowed : {-1, 0, 1}) {
        SCOPED_TRACE(allowed);
        std::optional<ThreadStartLimit> limit;
        if (allowed >= 0)
            limit.emplace(allowed);
        WorkerTeam team(3);
        EXPECT_EQ(team.Helpers(), allowed < 0 ? 3 : allowed);
        const std::thread::id caller = std::this_thread::get_id();
        for (std::int32_t parts : {1, 2, 7, 40}) {
            std::vector<std::atomic<int>> runs(static_cast<std::size_t>(parts));
            std::vector<int> workers(static_cast<std::size_t>(parts), -1);
            std::vector<std::thread::id> threads(static_cast<std::size_t>(parts));
            team.Run(parts, [&](std::int32_t part, int worker) {
                ++runs[std::size_t(part)];
                workers[std::size_t(part)] = worker;
                threads[std::size_t(part)] = std::this_thread::get_id();
            });
            for (std::int32_t k = 0; k < parts; ++k) {
                EXPECT_EQ(runs[std::size_t(k)].load(), 1) << k;
                EXPECT_GE(workers[std::size_t(k)], 0);
                EXPECT_LE(workers[std::size_t(k)], team.Helpers());
                // Worker 0 is the caller, and only the caller.
                EXPECT_EQ(workers[std::size_t(k)] == 0, threads[std::size_t(k)] == caller) << k;
            }
            EXPECT_EQ(workers[0], 0);
        }
        team.Run(0, [](std::int32_t, int) { FAIL() << "a job of no parts runs nothing"; });
    }
}

// A part that throws fails the job once every part has ended, the lowest failing part's failure
// first; the team then runs the next job as before.
TEST(WorkerTeam, AFailedPartIsRethrownAfterTheOthersEnd) {
    WorkerTeam team(2);
    for (std::int32_t failing : {0, 3, 8}) {
        SCOPED_TRACE(failing);
        std::atomic<int> ended{0};
        try {
            team.Run(10, [&](std::int32_t part, int) {
                if (part == failing || part == failing + 1)
                    throw std::runtime_error(std::to_string(part));
                ++ended;
            });
            ADD_FAILURE() << "the failure was not rethrown";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), std::to_string(failing));
        }
        EXPECT_EQ(ended.load(), 8);
        std::atomic<int> after{0};
        team.Run(5, [&](std::int32_t, int) { ++after; });
        EXPECT_EQ(after.load(), 5);
    }
}

} // namespace
} // namespace tidemoor
