// The journal as a follower of a history, without the editor: when it writes a record, when it
// begins anew and from what.
#include "JournalFixture.h"
#include "TempDir.h"

#include "model/journal/RecoveryJournal.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace tidemoor {
namespace {

using testing::TempDir;

// The steps of a history as a test sets them.
class Steps final : public HistorySteps {
public:
    int Count() const override { return int(records.size()); }
    const EditRecord& RecordAt(int index) const override { return records[std::size_t(index)]; }
    std::uint64_t RecordBytes() const override {
        std::uint64_t bytes = 0;
        for (const EditRecord& record : records)
            bytes += record.changes->Size();
        return bytes;
    }
    std::size_t Budget() const override { return budget; }

    std::vector<EditRecord> records;
    std::size_t budget = std::size_t(1) << 20;
};

JournalContents ReadBack(const JournalWriter& writer) {
    return testing::ReadWhole(writer.Path());
}

struct Followed {
    TempDir dir;
    RasterImage picture = testing::SmallMap();
    Steps steps;
    std::string name = "coast.bmp";
    std::vector<std::string> failures;
    RecoveryJournal journal{
        JournalWriter::Create(dir.Path().string()), steps,
        [this] {
            return JournalStart{{0, name, {40, 30}, {}}, testing::Held(picture)};
        },
        [this](const std::string& message) { failures.push_back(message); }};

    // An edit: a wave drawn, its step kept and told.
    void Wave(int row) {
        const WaveMemory before = steps.records.empty() ? WaveMemory{} : steps.records.back().after;
        steps.records.push_back(testing::WaveStep(picture, {{1, row}, {30, row}}, before));
        journal.Pushed(steps.records.back());
    }
};

TEST(JournalPolicy, StepsAndMovesAreWrittenAsTheHistoryTellsThem) {
    Followed f;
    f.journal.BeginAnew();
    f.Wave(2);
    f.Wave(4);
    f.journal.Undone(1);
    f.journal.Redone(2);
    f.journal.Dropped(1); // the journal keeps what the history dropped
    f.journal.Cut(1);     // a step after undos stands for the cut when read back
    f.journal.Writer()->Sync();
    const JournalContents read = ReadBack(*f.journal.Writer());
    EXPECT_EQ(read.problem, "");
    ASSERT_EQ(read.events.size(), 4u);
    EXPECT_EQ(read.events[0].step.text, "Wave");
    EXPECT_EQ(read.events[2].kind, JournalKind::Move);
    EXPECT_EQ(read.events[2].index, 1);
    EXPECT_EQ(read.events[3].index, 2);
    EXPECT_EQ(f.journal.Writer()->Beginnings(), 1u);
    EXPECT_TRUE(f.failures.empty());
}

TEST(JournalPolicy, ItBeginsAnewWhenTheHistoryDoesAndWhenWhatItHoldsBeyondItWeighsTooMuch) {
    Followed f;
    f.journal.BeginAnew();
    f.Wave(2);
    // A new history from another picture: a new base, nothing kept.
    f.steps.records.clear();
    f.name = "other.bmp";
    f.journal.Cleared();
    EXPECT_EQ(f.journal.Writer()->Beginnings(), 2u);
    f.journal.Writer()->Sync();
    JournalContents read = ReadBack(*f.journal.Writer());
    EXPECT_EQ(read.base.name, "other.bmp");
    EXPECT_TRUE(read.events.empty());

    // Steps the history no longer keeps, up to twice its budget, stay in the journal...
    f.Wave(3);
    // A budget of half a step: once a step is dropped the journal holds one beyond the history.
    f.steps.budget = std::size_t(f.journal.Writer()->StepBytes() / 2 + 1);
    f.steps.records.clear();
    f.Wave(5);
    EXPECT_EQ(f.journal.Writer()->Beginnings(), 2u);
    const std::uint64_t held = f.journal.Writer()->StepBytes();
    // ...and once they weigh more, the journal begins anew with the kept steps after its base.
    f.steps.records.clear();
    f.Wave(7);
    EXPECT_EQ(f.journal.Writer()->Beginnings(), 3u);
    EXPECT_LT(f.journal.Writer()->StepBytes(), held);
    f.journal.Writer()->Sync();
    read = ReadBack(*f.journal.Writer());
    ASSERT_EQ(read.events.size(), 1u);
    EXPECT_EQ(read.events[0].kind, JournalKind::PriorStep);
    ASSERT_TRUE(read.picture);
    EXPECT_TRUE(*read.picture == f.picture);
}

} // namespace
} // namespace tidemoor
