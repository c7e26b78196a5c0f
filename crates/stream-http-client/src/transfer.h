#pragma once

// Transfer: the tasks' handle of one running hop. The exchange awaits its
// head; then, as a reply body, it is read chunk by chunk as the bytes
// arrive. Reading below the pause threshold lets a paused transfer go on;
// dropping the handle before the transfer finished cancels it, which closes
// its connection.

#include <memory>
#include <span>

#include "easy_transfer.h"
#include "http_client/async_body.h"
#include "transfer_state.h"
#include "zuda/future/poll_awaiter.h"
#include "zuda/future/waker.h"

namespace stream_http_client {

class Driver;

class Transfer final : public http_client::AsyncRead {
 public:
  Transfer(std::shared_ptr<Driver> driver, TransferId id, std::shared_ptr<TransferState> state)
      : driver_(std::move(driver)), id_(id), state_(std::move(state)) {}
  Transfer(Transfer&&) noexcept = default;
  Transfer& operator=(Transfer&&) = delete;
  Transfer(const Transfer&) = delete;
  ~Transfer() override;

  // Awaits the reply head: the head, or the failure that ended the transfer.
  auto head() {
    return zuda::future::PollAwaiter([this](const zuda::future::Waker& waker) { return state_->poll_head(waker); });
  }

  http_client::ReadPoll poll_read(const zuda::future::Waker& waker, std::span<char> into) override;

 private:
  std::shared_ptr<Driver> driver_;
  TransferId id_;
  std::shared_ptr<TransferState> state_;
};

}  // namespace stream_http_client
