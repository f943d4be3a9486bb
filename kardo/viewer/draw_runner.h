#pragma once
// Runs drawings (the engine's DrawDiagram) on worker threads so that the
// window never freezes. Every drawing gets a generation number; starting a
// new one cancels the running one, and only the newest drawing's result is
// handed back. Cancelling is a request that the engine honours within a few
// milliseconds.

#include <QObject>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "kardo/viewer/engine/draw_diagram.h"

class QThread;

namespace kardo::viewer {

class DrawRunner : public QObject {
  Q_OBJECT

 public:
  using DrawFunction = std::function<engine::ChartResult(const engine::ChartRequest&,
                                                         const engine::ChartCallbacks&)>;

  explicit DrawRunner(QObject* parent = nullptr);
  // Cancels what runs and waits for it.
  ~DrawRunner() override;

  // The drawing itself; engine::DrawDiagram unless a test sets another.
  void set_draw_function(DrawFunction draw) { draw_ = std::move(draw); }

  // Starts a drawing and returns its generation. A drawing still running is
  // cancelled and its result dropped.
  quint64 Start(const engine::ChartRequest& request);
  // Asks the newest drawing to stop; it then finishes with what it read.
  void Cancel();
  // True from Start until the newest drawing's Finished.
  bool busy() const { return busy_; }
  quint64 generation() const { return generation_; }

 Q_SIGNALS:
  void Progress(double fraction_done);
  void StatusChanged(engine::DrawStatus status);
  void Finished(quint64 generation, std::shared_ptr<const engine::ChartResult> result);

 private:
  struct Job {
    quint64 generation = 0;
    std::atomic<bool> cancel{false};
    QThread* thread = nullptr;
  };
  void OnJobDone(const std::shared_ptr<Job>& job,
                 std::shared_ptr<const engine::ChartResult> result);

  DrawFunction draw_;
  std::vector<std::shared_ptr<Job>> jobs_;  // running, newest last
  quint64 generation_ = 0;
  bool busy_ = false;
};

}  // namespace kardo::viewer
