#include "app/SaveWriter.h"

#include "app/TestHook.h"

#include <utility>

namespace {

TestHook<const char*> g_stepHook;

} // namespace

void SaveWriter::SetStepHook(StepHook hook) { g_stepHook.Set(std::move(hook)); }

void SaveWriter::Step(const char* step) { g_stepHook(step); }

void SaveWriter::PostOrRun(Work work, Done done)
{
    if (SaveWriter* writer = Peek()) {
        writer->Post(std::move(work), std::move(done));
        return;
    }
    std::string reason;
    const bool written = work(reason);
    if (done)
        done(written ? Outcome::Written : Outcome::Failed, reason);
}

SaveWriter::~SaveWriter()
{
    // The jobs still waiting are written before the thread ends; their
    // dones are not run (whoever they would tell may be gone).
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void SaveWriter::Post(Work work, Done done)
{
    auto job = std::make_shared<Job>();
    job->work = std::move(work);
    job->done = std::move(done);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        jobs_.push_back(std::move(job));
        if (!thread_.joinable()) {
            stopping_ = false;
            thread_ = std::thread([this] { ThreadMain(); });
        }
    }
    wake_.notify_all();
}

void SaveWriter::ThreadMain()
{
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return next_ < jobs_.size() || stopping_; });
        if (next_ >= jobs_.size())
            return; // stopping, nothing left
        std::shared_ptr<Job> job = jobs_[next_];
        if (broken_) {
            job->outcome = Outcome::Dropped;
        } else {
            lock.unlock();
            std::string reason;
            const bool written = job->work(reason);
            lock.lock();
            job->outcome = written ? Outcome::Written : Outcome::Failed;
            job->reason = std::move(reason);
            broken_ = !written;
        }
        job->ended = true;
        // The list may have lost ended jobs at its front meanwhile.
        for (size_t i = 0; i < jobs_.size(); ++i)
            if (jobs_[i] == job) {
                next_ = i + 1;
                break;
            }
        ended_.notify_all();
    }
}

std::deque<std::shared_ptr<SaveWriter::Job>> SaveWriter::TakeEnded()
{
    std::deque<std::shared_ptr<Job>> taken;
    while (!jobs_.empty() && jobs_.front()->ended) {
        taken.push_back(std::move(jobs_.front()));
        jobs_.pop_front();
        --next_;
    }
    return taken;
}

void SaveWriter::RunFinished()
{
    for (;;) {
        std::deque<std::shared_ptr<Job>> taken;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            taken = TakeEnded();
        }
        if (taken.empty())
            return;
        for (const std::shared_ptr<Job>& job : taken) {
            if (job->done)
                job->done(job->outcome, job->reason);
            if (job->outcome != Outcome::Failed)
                continue;
            // The failure is known now: the jobs posted before this point
            // were built believing otherwise and are dropped; jobs posted
            // from here on are built on what the failure's done has set
            // right.
            std::lock_guard<std::mutex> lock(mutex_);
            for (size_t i = next_; i < jobs_.size(); ++i) {
                jobs_[i]->outcome = Outcome::Dropped;
                jobs_[i]->ended = true;
            }
            next_ = jobs_.size();
            broken_ = false;
        }
    }
}

void SaveWriter::WaitIdle()
{
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            if (jobs_.empty())
                return;
            ended_.wait(lock, [this] { return next_ >= jobs_.size(); });
        }
        RunFinished();
    }
}

size_t SaveWriter::Pending() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return jobs_.size();
}

void SaveWriter::Shutdown()
{
    WaitIdle();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = false;
}
