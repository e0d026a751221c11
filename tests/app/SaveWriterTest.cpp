// The save writer: jobs run on its thread in the order posted, their ends
// run where the caller polls or waits, and a failure drops the jobs that
// were built believing the failed one would succeed.
#include "app/SaveWriter.h"

#include <gtest/gtest.h>

#include <future>
#include <string>
#include <thread>
#include <vector>

namespace {

using Outcome = SaveWriter::Outcome;

struct Record {
    std::vector<std::string> ran;  // on the writer's thread, in order
    std::vector<std::string> ends; // "<name> <outcome>", on the test's thread
};

const char* Name(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Written:
        return "written";
    case Outcome::Failed:
        return "failed";
    default:
        return "dropped";
    }
}

void PostJob(SaveWriter& writer, Record& record, const std::string& name, bool succeeds,
    std::shared_future<void> gate = {})
{
    writer.Post(
        [&record, name, succeeds, gate](std::string& reason) {
            if (gate.valid())
                gate.wait();
            record.ran.push_back(name);
            if (!succeeds)
                reason = "disk full";
            return succeeds;
        },
        [&record, name](Outcome outcome, const std::string& reason) {
            record.ends.push_back(name + " " + Name(outcome) + (reason.empty() ? "" : " (" + reason + ")"));
        });
}

TEST(SaveWriterTest, JobsRunInOrderAwayFromThePosterAndEndWhereItWaits)
{
    SaveWriter writer;
    Record record;
    std::promise<void> open;
    std::shared_future<void> gate = open.get_future().share();
    const std::thread::id self = std::this_thread::get_id();
    std::thread::id worker;
    writer.Post(
        [&worker, gate](std::string&) {
            gate.wait();
            worker = std::this_thread::get_id();
            return true;
        },
        nullptr);
    PostJob(writer, record, "a", true);
    PostJob(writer, record, "b", true);
    // Nothing has ended while the first job is held; polling runs nothing.
    writer.RunFinished();
    EXPECT_TRUE(record.ends.empty());
    EXPECT_EQ(writer.Pending(), 3u);
    open.set_value();
    writer.WaitIdle();
    EXPECT_NE(worker, self);
    EXPECT_EQ(record.ran, (std::vector<std::string> { "a", "b" }));
    EXPECT_EQ(record.ends, (std::vector<std::string> { "a written", "b written" }));
    EXPECT_EQ(writer.Pending(), 0u);

    // After a shutdown a post starts the thread again.
    writer.Shutdown();
    PostJob(writer, record, "c", true);
    writer.WaitIdle();
    EXPECT_EQ(record.ends.back(), "c written");
}

TEST(SaveWriterTest, AFailureDropsWhatWasPostedBeforeItsEndRanAndNothingAfter)
{
    SaveWriter writer;
    Record record;
    std::promise<void> open;
    std::shared_future<void> gate = open.get_future().share();
    PostJob(writer, record, "a", false, gate);
    PostJob(writer, record, "b", true);
    PostJob(writer, record, "c", true);
    open.set_value();
    writer.WaitIdle();
    // b and c were built on a's success: never run.
    EXPECT_EQ(record.ran, (std::vector<std::string> { "a" }));
    EXPECT_EQ(record.ends, (std::vector<std::string> { "a failed (disk full)", "b dropped", "c dropped" }));

    // Once the failure's end has run, what is posted is written again.
    PostJob(writer, record, "d", true);
    writer.WaitIdle();
    EXPECT_EQ(record.ran.back(), "d");
    EXPECT_EQ(record.ends.back(), "d written");
}

TEST(SaveWriterTest, JobsLeftAtTheEndAreStillWritten)
{
    Record record;
    {
        SaveWriter writer;
        PostJob(writer, record, "a", true);
        PostJob(writer, record, "b", true);
    }
    EXPECT_EQ(record.ran, (std::vector<std::string> { "a", "b" }));
    // Whoever their ends would tell may be gone: they are not run.
    EXPECT_TRUE(record.ends.empty());
}

} // namespace

namespace {

// Without a writer standing, a job runs at once on the poster's thread, a
// failure told as such; with one, it goes to the writer's thread.
TEST(SaveWriterTest, PostOrRunWritesAtOnceWithoutAWriterAndPostsToOneThatStands)
{
    ASSERT_EQ(SaveWriter::Peek(), nullptr);
    const std::thread::id self = std::this_thread::get_id();
    for (const bool succeeds : { true, false }) {
        std::thread::id ranOn;
        std::string ended;
        SaveWriter::PostOrRun(
            [&ranOn, succeeds](std::string& reason) {
                ranOn = std::this_thread::get_id();
                if (!succeeds)
                    reason = "disk full";
                return succeeds;
            },
            [&ended](Outcome outcome, const std::string& reason) { ended = std::string(Name(outcome)) + reason; });
        EXPECT_EQ(ranOn, self);
        EXPECT_EQ(ended, succeeds ? "written" : "faileddisk full");
    }
    Owned<SaveWriter> writer;
    writer.Make();
    std::thread::id ranOn;
    bool ended = false;
    SaveWriter::PostOrRun([&ranOn](std::string&) { ranOn = std::this_thread::get_id(); return true; },
        [&ended](Outcome, const std::string&) { ended = true; });
    EXPECT_FALSE(ended) << "its end runs where the poster waits";
    writer->WaitIdle();
    EXPECT_TRUE(ended);
    EXPECT_NE(ranOn, self);
}

} // namespace
