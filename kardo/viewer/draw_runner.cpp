/*
 * Runs each drawing on a QThread of its own. The worker posts progress, status and the result back
 * to this object's thread with queued calls. There each call is compared with generation_, so only
 * the newest drawing reaches the signals. jobs_ holds every thread not yet joined, and OnJobDone
 * joins and deletes it. Cancelling sets an atomic flag that the progress callback reports back to
 * the engine.
 */
#include "kardo/viewer/draw_runner.h"

#include <QThread>
#include <chrono>

namespace kardo::viewer {
namespace {

// Progress reaches the window at most this often.
constexpr auto kProgressInterval = std::chrono::milliseconds(50);

}  // namespace

DrawRunner::DrawRunner(QObject* parent)
    : QObject(parent),
      draw_([](const engine::ChartRequest& request, const engine::ChartCallbacks& callbacks) {
        return engine::DrawDiagram(request, callbacks);
      }) {}

DrawRunner::~DrawRunner() {
  // All flags are set before any wait, so every worker can stop at the same time instead of one
  // after the other.
  for (const auto& job : jobs_)
    job->cancel = true;
  for (const auto& job : jobs_) {
    job->thread->wait();
    delete job->thread;
  }
}

quint64 DrawRunner::Start(const engine::ChartRequest& request) {
  // Older jobs keep running until they notice the flag, and they stay in jobs_ until OnJobDone
  // reaps them.
  for (const auto& job : jobs_)
    job->cancel = true;
  auto job = std::make_shared<Job>();
  job->generation = ++generation_;
  busy_ = true;
  // A copy, so that a later set_draw_function cannot change a drawing already running.
  const DrawFunction draw = draw_;
  job->thread = QThread::create([this, job, draw, request] {
    using Clock = std::chrono::steady_clock;
    // The epoch start makes the first progress call post at once. The later ones are at least
    // kProgressInterval apart.
    auto last_progress = Clock::time_point{};
    engine::ChartCallbacks callbacks;
    callbacks.progress = [this, job, &last_progress](double fraction) {
      const auto now = Clock::now();
      if (now - last_progress >= kProgressInterval) {
        last_progress = now;
        QMetaObject::invokeMethod(
            this,
            [this, job, fraction] {
              // generation_ is read here, on the object's own thread, where Start writes it.
              if (job->generation == generation_) Q_EMIT Progress(fraction);
            },
            Qt::QueuedConnection);
      }
      return !job->cancel.load();
    };
    callbacks.status = [this, job](engine::DrawStatus status) {
      QMetaObject::invokeMethod(
          this,
          [this, job, status] {
            if (job->generation == generation_) Q_EMIT StatusChanged(status);
          },
          Qt::QueuedConnection);
    };
    auto result = std::make_shared<const engine::ChartResult>(draw(request, callbacks));
    QMetaObject::invokeMethod(
        this, [this, job, result] { OnJobDone(job, result); }, Qt::QueuedConnection);
  });
  jobs_.push_back(job);
  job->thread->start();
  return job->generation;
}

void DrawRunner::Cancel() {
  for (const auto& job : jobs_)
    job->cancel = true;
}

void DrawRunner::OnJobDone(const std::shared_ptr<Job>& job,
                           std::shared_ptr<const engine::ChartResult> result) {
  job->thread->wait();
  delete job->thread;
  job->thread = nullptr;
  std::erase(jobs_, job);
  // An overtaken job is still joined and erased, but busy_ stays true and no Finished is sent.
  if (job->generation != generation_) return;  // overtaken by a newer drawing
  busy_ = false;
  Q_EMIT Finished(job->generation, std::move(result));
}

}  // namespace kardo::viewer
