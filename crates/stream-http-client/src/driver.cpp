/*
 * Connects callers to the socket loop, which runs as a separate task and takes commands from a
 * channel. Starting a transfer gives it an id and a shared state, posts it to the loop and returns
 * a Transfer over that same state. Reading the body polls the state, while resuming and cancelling
 * go back through the Driver by id.
 */
#include "driver.h"

#include "socket_loop.h"
#include "xlog/fatal.h"

namespace stream_http_client {

namespace {

// The waker a pending upload reader keeps: it asks the loop to resume sending.
class ResumeSending final : public zuda::future::Wake {
 public:
  // Holds the Driver weakly, so a waker kept by an upload reader does not keep the loop running;
  // once the Driver is gone, waking does nothing.
  ResumeSending(std::weak_ptr<Driver> driver, TransferId id) : driver_(std::move(driver)), id_(id) {}

  void wake() override {
    if (const auto driver = driver_.lock()) driver->resume(id_, Direction::Send);
  }

 private:
  std::weak_ptr<Driver> driver_;
  TransferId id_;
};

}  // namespace

std::shared_ptr<Driver> Driver::start(const xruntime::Handle& runtime) {
  curl::MultiHandle multi(curl::api().multi_init());
  if (!multi) xlog::fatal("HTTP client should be initialized");
  auto [sender, receiver] = xruntime::Channel<Command>::open();
  // The loop runs detached; it ends with the last Driver or with its runtime.
  [[maybe_unused]] auto detached = runtime.spawn(run_socket_loop(runtime, std::move(multi), std::move(receiver)));
  return std::make_shared<Driver>(xstd::Badge<Driver>{}, std::move(sender), runtime.clock());
}

xstd::Result<Transfer> Driver::start_transfer(const Hop& hop, std::unique_ptr<http_client::AsyncRead> upload,
                                              const TransferSettings& settings) {
  // Relaxed order is enough, because the counter only has to give distinct ids.
  const TransferId id = next_id_.fetch_add(1, std::memory_order_relaxed);
  auto state = std::make_shared<TransferState>();
  zuda::future::Waker resume_sending(std::make_shared<ResumeSending>(weak_from_this(), id));
  auto easy = EasyTransfer::create(id, hop, std::move(upload), settings, clock_, state, std::move(resume_sending));
  if (!easy) return std::unexpected(std::move(easy).error());
  if (!post(StartTransfer{std::move(*easy)})) return xstd::fail("the HTTP client's socket loop has stopped");
  // The Transfer shares ownership of the Driver, so the loop does not lose its last Driver while a
  // body is still being read.
  return Transfer(shared_from_this(), id, std::move(state));
}

Transfer::~Transfer() {
  if (driver_ && !state_->finished()) driver_->cancel(id_);
}

http_client::ReadPoll Transfer::poll_read(const zuda::future::Waker& waker, std::span<char> into) {
  auto [outcome, resume_receiving] = state_->poll_body(waker, into);
  if (resume_receiving) driver_->resume(id_, Direction::Receive);
  return outcome;
}

}  // namespace stream_http_client
