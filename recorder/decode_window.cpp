// DecodeWindow: the reading loop over a time window, with the decoding of
// the blocks spread over several threads.
//
// The calling thread reads the record lines in batches and copies their
// blocks; worker threads decode whole batches (DecodedBlock::Decode needs
// nothing from other blocks); the calling thread then emits the batches in
// file order, which is where the running time, the gap marks and the header
// factors pass from block to block. While it waits for a batch, the calling
// thread decodes queued batches itself, so no core idles.

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "recorder/record_file.h"

namespace recorder {
namespace {

// About 68 KB of file per batch: large enough that handing batches between
// threads costs little, small enough that a cancel is seen within
// milliseconds.
constexpr std::size_t kBatchBlocks = 128;
constexpr std::int64_t kProgressEvery = 1024;  // records between progress calls
constexpr unsigned kMaxWorkers = 4;

struct Batch {
  enum class State { kFree, kQueued, kDecoding, kDecoded };

  void Decode(std::int16_t kind) {
    for (std::size_t i = 0; i < count; ++i) {
      blocks[i].Decode(std::string_view(&text[i * kBlockHexDigits], length[i]), kind);
    }
  }

  std::size_t count = 0;
  State state = State::kFree;
  std::array<std::uint16_t, kBatchBlocks> length;
  std::array<std::int64_t, kBatchBlocks> end_offset;  // file offset after each line
  std::array<char, kBatchBlocks * kBlockHexDigits> text;
  std::array<DecodedBlock, kBatchBlocks> blocks;
};

// Reads the record lines of the window, in file order.
class WindowReader {
 public:
  WindowReader(RecordFile& file, DeviceSeconds t2) : file_(file), t2_(t2) {}

  bool done() const { return done_; }

  // Fills `batch` with the next record lines, up to the first that starts
  // after t2. Lines that are not complete record lines are passed over.
  void Fill(Batch& batch) {
    batch.count = 0;
    std::string_view line;
    bool complete = false;
    while (!done_ && batch.count < kBatchBlocks) {
      if (!file_.NextLine(line, &complete) || !complete) {
        done_ = true;
        break;
      }
      if (!IsRecordLine(line)) continue;
      const std::string_view block = BlockText(line);
      auto line_time = LineTime(line);
      if (!line_time) line_time = BlockStartTime(block);
      if (!line_time) continue;
      if (*line_time > t2_) {
        done_ = true;
        break;
      }
      // The decoder never looks past the 512th digit.
      const std::size_t n = std::min(block.size(), kBlockHexDigits);
      if (n > 0) std::memcpy(&batch.text[batch.count * kBlockHexDigits], block.data(), n);
      batch.length[batch.count] = static_cast<std::uint16_t>(n);
      batch.end_offset[batch.count] = file_.Tell();
      ++batch.count;
    }
  }

 private:
  RecordFile& file_;
  DeviceSeconds t2_;
  bool done_ = false;
};

// Worker threads that decode queued batches in the order they were queued.
class DecodePool {
 public:
  DecodePool(unsigned workers, std::int16_t kind) : kind_(kind) {
    for (unsigned i = 0; i < workers; ++i)
      threads_.emplace_back([this] { Work(); });
  }
  ~DecodePool() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    work_.notify_all();
    for (std::thread& t : threads_)
      t.join();
  }
  DecodePool(const DecodePool&) = delete;
  DecodePool& operator=(const DecodePool&) = delete;

  void Queue(Batch& batch) {
    {
      std::lock_guard lock(mutex_);
      batch.state = Batch::State::kQueued;
      queue_.push_back(&batch);
    }
    work_.notify_one();
  }

  // Returns once `batch` is decoded, decoding queued batches meanwhile.
  void WaitFor(Batch& batch) {
    std::unique_lock lock(mutex_);
    while (batch.state != Batch::State::kDecoded) {
      if (queue_.empty()) {
        done_.wait(lock);
      } else {
        DecodeNext(lock);
      }
    }
  }

 private:
  // Takes the oldest queued batch and decodes it outside the lock.
  void DecodeNext(std::unique_lock<std::mutex>& lock) {
    Batch* batch = queue_.front();
    queue_.pop_front();
    batch->state = Batch::State::kDecoding;
    lock.unlock();
    batch->Decode(kind_);
    lock.lock();
    batch->state = Batch::State::kDecoded;
    done_.notify_all();
  }

  void Work() {
    std::unique_lock lock(mutex_);
    for (;;) {
      work_.wait(lock, [this] { return stop_ || !queue_.empty(); });
      if (stop_) return;  // a cancelled window needs no more results
      DecodeNext(lock);
    }
  }

  const std::int16_t kind_;
  std::mutex mutex_;
  std::condition_variable work_;
  std::condition_variable done_;
  std::deque<Batch*> queue_;
  bool stop_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace

WindowResult DecodeWindow(RecordFile& file, DeviceSeconds t1, DeviceSeconds t2,
                          DecodeContext& context, DeviceHeader& header, MessageThrottle* messages,
                          const ProgressFn& progress, unsigned threads) {
  WindowResult result;
  const std::int64_t start = SeekRecord(file, t1);
  const std::int64_t size = std::max<std::int64_t>(file.Size(), start + 1);
  result.tn = t1;
  if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
  const unsigned workers = std::min(threads - 1, kMaxWorkers);

  // Emits a decoded batch; false when the caller cancelled.
  const auto emit = [&](const Batch& batch) {
    for (std::size_t i = 0; i < batch.count; ++i) {
      batch.blocks[i].Emit(t1, t2, result.tn, context, header, messages);
      ++result.records_decoded;
      if (progress && result.records_decoded % kProgressEvery == 0 &&
          !progress(static_cast<double>(batch.end_offset[i] - start) /
                    static_cast<double>(size - start))) {
        result.cancelled = true;
        return false;
      }
    }
    return true;
  };

  WindowReader reader(file, t2);
  // Ring of batches: the ones being read, queued, decoded and emitted. Kept
  // apart from the pool, which must end (below) before they are freed.
  std::vector<std::unique_ptr<Batch>> ring;
  ring.push_back(std::make_unique<Batch>());
  reader.Fill(*ring[0]);
  if (reader.done() || workers == 0) {
    // A short window, or one thread: read, decode and emit in turn.
    for (;;) {
      ring[0]->Decode(header.kind);
      if (!emit(*ring[0]) || reader.done()) return result;
      reader.Fill(*ring[0]);
    }
  }

  const std::size_t slots = 2 * workers + 2;
  while (ring.size() < slots)
    ring.push_back(std::make_unique<Batch>());
  DecodePool pool(workers, header.kind);
  std::size_t filled = 1;  // batches read so far
  std::size_t emitted = 0;
  pool.Queue(*ring[0]);
  for (;;) {
    while (!reader.done() && filled - emitted < slots) {
      Batch& batch = *ring[filled % slots];
      reader.Fill(batch);
      if (batch.count == 0) break;
      pool.Queue(batch);
      ++filled;
    }
    if (emitted == filled) break;
    Batch& next = *ring[emitted % slots];
    pool.WaitFor(next);
    if (!emit(next)) break;
    next.state = Batch::State::kFree;
    ++emitted;
  }
  return result;
}

}  // namespace recorder
