#pragma once

#include "app/SingletonTemplate.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

// Writes the player's files (saved games, the players file) on a thread of
// its own, so that a save made in the middle of a frame (a level change)
// does not hold the frame while the disk syncs. Each job's content is built
// by the caller; the writer runs the jobs one after the other, in the order
// they were posted, so the files go through the same states as if they had
// been written at once. The job's end (done) runs back on the thread that
// polls (RunFinished, every frame) or waits (WaitIdle).
//
// A job that fails breaks the chain: every job posted after it and not yet
// run is dropped (its done is told so), because its content was built on the
// belief that the failed one would succeed (the checksum in the players file
// names the saved game written before it). Once the failed job's done has
// run and no job is left, the writer takes jobs again.
//
// Whatever reads or writes these files at once waits first (WaitIdle), so
// nothing sees them half way through a chain.
class SaveWriter : public PublishedInstance<SaveWriter> {
public:
    // What became of a job.
    enum class Outcome { Written, Failed, Dropped };
    // The work: true when done, else false with the reason.
    using Work = std::function<bool(std::string& reason)>;
    using Done = std::function<void(Outcome outcome, const std::string& reason)>;

    SaveWriter() = default;
    ~SaveWriter();
    SaveWriter(const SaveWriter&) = delete;
    SaveWriter& operator=(const SaveWriter&) = delete;

    void Post(Work work, Done done);
    // Posts to the writer that stands; without one (nothing made it: a
    // tool, a check of the files alone) the job runs at once on the
    // caller's thread, its done right after.
    static void PostOrRun(Work work, Done done);
    // Runs the dones of the jobs that have ended, in order.
    void RunFinished();
    // Waits for every posted job and runs their dones.
    void WaitIdle();
    // Jobs posted whose done has not run yet.
    size_t Pending() const;
    // Waits for every job, runs their dones and stops the thread (a later
    // Post starts it again).
    void Shutdown();

    // A job's work calls Step between the steps that leave a file on the
    // disk, naming what the files hold at that point. A hook (tests only)
    // runs there, on the thread doing the work, which stands still until it
    // returns: what the hook finds on the disk is what a kill at that point
    // would leave. Without a hook a step is one atomic load.
    using StepHook = std::function<void(const char* step)>;
    static void SetStepHook(StepHook hook);
    static void Step(const char* step);

private:
    struct Job {
        Work work;
        Done done;
        bool ended = false;
        Outcome outcome = Outcome::Written;
        std::string reason;
    };
    void ThreadMain();
    // Takes the ended jobs off the front of the list (under the lock).
    std::deque<std::shared_ptr<Job>> TakeEnded();

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable ended_;
    // Every job whose done has not run, in order; the thread runs the first
    // one not yet ended.
    std::deque<std::shared_ptr<Job>> jobs_;
    size_t next_ = 0; // index in jobs_ of the next job to run
    bool broken_ = false;
    bool stopping_ = false;
    std::thread thread_;
};
