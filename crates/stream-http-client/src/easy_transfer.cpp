#include "easy_transfer.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>
#include <span>

#include <fmt/core.h>

#include "http_client/timeouts.h"
#include "xlog/fatal.h"
#include "xlog/xlog.h"

namespace stream_http_client {

using http_client::Method;

namespace {

// Collects the first failure of a run of curl_easy_setopt calls.
class Options {
 public:
  explicit Options(CURL* easy) : easy_(easy) {}

  template <typename Value>
  Options& set(CURLoption option, Value value) {
    if (failure_ == CURLE_OK) failure_ = curl::api().easy_setopt(easy_, option, value);
    return *this;
  }

  xstd::Result<void> result() const {
    if (failure_ != CURLE_OK) return xstd::fail(curl::api().easy_strerror(failure_));
    return {};
  }

 private:
  CURL* easy_;
  CURLcode failure_ = CURLE_OK;
};

constexpr std::string_view kHeadersTooLarge = "the reply's headers are too large";

long milliseconds_option(std::chrono::milliseconds duration) {
  // 0 would mean "no limit" to libcurl.
  return static_cast<long>(std::max<std::int64_t>(duration.count(), 1));
}

// The address libcurl is about to connect to; none for a family other than
// IPv4 and IPv6.
std::optional<http_client::SocketAddress> socket_address_of(const curl_sockaddr& address) {
  using http_client::IpAddress;
  if (address.family == AF_INET && address.addrlen >= sizeof(sockaddr_in)) {
    sockaddr_in in{};
    std::memcpy(&in, &address.addr, sizeof in);
    std::array<std::uint8_t, 4> bytes{};
    std::memcpy(bytes.data(), &in.sin_addr, bytes.size());
    return http_client::SocketAddress{IpAddress::v4(bytes), ntohs(in.sin_port)};
  }
  if (address.family == AF_INET6 && address.addrlen >= sizeof(sockaddr_in6)) {
    sockaddr_in6 in6{};
    std::memcpy(&in6, &address.addr, sizeof in6);
    std::array<std::uint8_t, 16> bytes{};
    std::memcpy(bytes.data(), &in6.sin6_addr, bytes.size());
    return http_client::SocketAddress{IpAddress::v6(bytes), ntohs(in6.sin6_port)};
  }
  return std::nullopt;
}

}  // namespace

EasyTransfer::EasyTransfer(xstd::Badge<EasyTransfer>, TransferId id, Target target,
                           std::shared_ptr<xruntime::Clock> clock, std::shared_ptr<TransferState> state,
                           zuda::future::Waker resume_sending)
    : id_(id),
      easy_(curl::api().easy_init()),
      target_(std::move(target)),
      clock_(std::move(clock)),
      state_(std::move(state)),
      resume_sending_(std::move(resume_sending)) {
  if (!easy_) xlog::fatal("HTTP client should be initialized");
}

xstd::Result<std::unique_ptr<EasyTransfer>> EasyTransfer::create(TransferId id, const Hop& hop,
                                                                  std::unique_ptr<http_client::AsyncRead> upload,
                                                                  const TransferSettings& settings,
                                                                  std::shared_ptr<xruntime::Clock> clock,
                                                                  std::shared_ptr<TransferState> state,
                                                                  zuda::future::Waker resume_sending) {
  auto transfer = std::make_unique<EasyTransfer>(xstd::Badge<EasyTransfer>{}, id, hop.target, std::move(clock),
                                                 std::move(state), std::move(resume_sending));
  if (upload) transfer->upload_.emplace(std::move(upload));
  if (const auto* bytes = std::get_if<http_client::Bytes>(&hop.body)) transfer->body_ = *bytes;
  if (auto configured = transfer->configure(hop, settings); !configured) {
    return std::unexpected(std::move(configured).error());
  }
  return transfer;
}

xstd::Result<void> EasyTransfer::configure(const Hop& hop, const TransferSettings& settings) {
  CURL* const easy = easy_.get();
  // HTTP/2, and with it sharing one connection among transfers, is only
  // offered over TLS. There a transfer may wait for a connection being set up
  // to learn whether it can share it. A plain-http server speaks HTTP/1.1: a
  // transfer that waited there would queue behind a reply that streams for
  // minutes, so it gets a connection of its own at once.
  const bool may_share_connection = target_.origin().scheme == "https";
  Options options(easy);
  options.set(CURLOPT_PRIVATE, this)
      .set(CURLOPT_CURLU, target_.handle())
      .set(CURLOPT_PROTOCOLS_STR, "http,https")
      .set(CURLOPT_NOSIGNAL, 1L)
      .set(CURLOPT_TIMEOUT_MS, milliseconds_option(settings.timeout))
      .set(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_2TLS))
      .set(CURLOPT_PIPEWAIT, may_share_connection ? 1L : 0L)
      .set(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L)
      .set(CURLOPT_SSL_VERIFYPEER, 1L)
      .set(CURLOPT_SSL_VERIFYHOST, 2L)
      .set(CURLOPT_ERRORBUFFER, error_text_.data())
      .set(CURLOPT_HEADERFUNCTION, &EasyTransfer::on_header)
      .set(CURLOPT_HEADERDATA, this)
      .set(CURLOPT_WRITEFUNCTION, &EasyTransfer::on_write)
      .set(CURLOPT_WRITEDATA, this);
  if (settings.connect_timeout) options.set(CURLOPT_CONNECTTIMEOUT_MS, milliseconds_option(*settings.connect_timeout));
  if (settings.idle_timeout) {
    idle_.emplace(*settings.idle_timeout, clock_->now());
    // Bytes sent without a read callback (a buffered body) show up here.
    options.set(CURLOPT_NOPROGRESS, 0L)
        .set(CURLOPT_XFERINFOFUNCTION, &EasyTransfer::on_progress)
        .set(CURLOPT_XFERINFODATA, this);
  }
  if (settings.address_check) {
    address_check_ = settings.address_check;
    // A pooled connection was opened without this check: every connection of
    // the hop is opened (and checked) for it alone.
    options.set(CURLOPT_OPENSOCKETFUNCTION, &EasyTransfer::on_open_socket)
        .set(CURLOPT_OPENSOCKETDATA, this)
        .set(CURLOPT_FRESH_CONNECT, 1L)
        .set(CURLOPT_FORBID_REUSE, 1L);
  }
  // A User-Agent field of the request replaces this one.
  const std::string user_agent(settings.user_agent);
  options.set(CURLOPT_USERAGENT, user_agent.c_str());

  const bool has_body = !std::holds_alternative<std::monostate>(hop.body);
  if (hop.method == Method::HEAD) {
    options.set(CURLOPT_NOBODY, 1L);
  } else if (!has_body && hop.method == Method::GET) {
    options.set(CURLOPT_HTTPGET, 1L);
  } else if (!has_body && hop.method != Method::POST) {
    options.set(CURLOPT_CUSTOMREQUEST, std::string(hop.method.text()).c_str());
  } else {
    options.set(CURLOPT_POST, 1L);
    if (upload_) {
      options.set(CURLOPT_READFUNCTION, &EasyTransfer::on_read)
          .set(CURLOPT_READDATA, this)
          .set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(-1));
    } else {
      // A null field pointer would mean "use the read callback": an empty body points at "".
      options.set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body_.size()))
          .set(CURLOPT_POSTFIELDS, body_.empty() ? "" : body_.data());
    }
    if (hop.method != Method::POST) options.set(CURLOPT_CUSTOMREQUEST, std::string(hop.method.text()).c_str());
  }

  for (const auto& [name, value] : hop.headers) {
    // "Name;" is how libcurl is told to send a field with an empty value.
    header_lines_.append(value.text().empty() ? std::string(name.text()) + ";"
                                              : std::string(name.text()) + ": " + std::string(value.text()));
  }
  // libcurl would otherwise label a body as a form and hold a large one back
  // for a "100 Continue".
  if (!hop.headers.contains("Content-Type")) header_lines_.append("Content-Type:");
  if (!hop.headers.contains("Expect")) header_lines_.append("Expect:");
  options.set(CURLOPT_HTTPHEADER, header_lines_.get());
  return options.result();
}

std::size_t EasyTransfer::on_header(char* data, std::size_t size, std::size_t count, void* self) {
  auto* transfer = static_cast<EasyTransfer*>(self);
  const std::size_t length = size * count;
  transfer->note_activity();
  return transfer->state_->on_header_line(std::string_view(data, length)) ? length : 0;
}

std::size_t EasyTransfer::on_write(char* data, std::size_t size, std::size_t count, void* self) {
  auto* transfer = static_cast<EasyTransfer*>(self);
  const std::size_t length = size * count;
  // Before the reader can see the bytes: whatever it does once it has them
  // comes after their arrival, also on a clock a test moves.
  transfer->note_activity();
  if (transfer->state_->on_body(std::string_view(data, length))) return length;
  transfer->receive_paused_ = true;
  transfer->note_pause_state();
  XLOG_TRACE("transfer {}: receiving paused until the reader catches up", transfer->id_);
  return CURL_WRITEFUNC_PAUSE;
}

std::size_t EasyTransfer::on_read(char* into, std::size_t size, std::size_t count, void* self) {
  auto* transfer = static_cast<EasyTransfer*>(self);
  auto chunk = transfer->upload_->next_chunk(transfer->resume_sending_, std::span(into, size * count));
  if (!chunk) {
    transfer->send_paused_ = true;
    transfer->note_pause_state();
    XLOG_TRACE("transfer {}: sending paused until the body's reader has more", transfer->id_);
    return CURL_READFUNC_PAUSE;
  }
  if (!*chunk) {
    transfer->upload_failure_ = chunk->error().message();
    return CURL_READFUNC_ABORT;
  }
  transfer->note_activity();
  return **chunk;
}

int EasyTransfer::on_progress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t uploaded) {
  auto* transfer = static_cast<EasyTransfer*>(self);
  if (uploaded != transfer->uploaded_) {
    transfer->uploaded_ = uploaded;
    transfer->note_activity();
  }
  return 0;
}

curl_socket_t EasyTransfer::on_open_socket(void* self, curlsocktype, curl_sockaddr* address) {
  auto* transfer = static_cast<EasyTransfer*>(self);
  const auto to = socket_address_of(*address);
  auto allowed = to ? (*transfer->address_check_)(*to) : xstd::fail("connections to a non-IP address are refused");
  if (!allowed) {
    if (!transfer->address_refusal_) transfer->address_refusal_ = allowed.error().message();
    return CURL_SOCKET_BAD;
  }
  return ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

void EasyTransfer::note_activity() {
  if (idle_) idle_->on_activity(clock_->now());
}

void EasyTransfer::note_pause_state() {
  if (idle_) idle_->set_paused(receive_paused_ || send_paused_, clock_->now());
}

std::optional<IdleWatch::Instant> EasyTransfer::idle_deadline() const {
  if (!idle_ || finished_) return std::nullopt;
  return idle_->deadline();
}

void EasyTransfer::time_out_idle() {
  abandon(fmt::format("Operation timed out after {} {}", idle_->limit().count(), http_client::kIdleTimeoutEnd));
}

EasyTransfer::~EasyTransfer() {
  if (!finished_) state_->on_done(std::string("the transfer was stopped before it finished"));
}

void EasyTransfer::resume(Direction direction) {
  if (finished_) return;
  (direction == Direction::Receive ? receive_paused_ : send_paused_) = false;
  note_pause_state();
  XLOG_TRACE("transfer {}: {} resumed", id_, direction == Direction::Receive ? "receiving" : "sending");
  // libcurl takes the whole pause state at once.
  const int still_paused = (receive_paused_ ? CURLPAUSE_RECV : 0) | (send_paused_ ? CURLPAUSE_SEND : 0);
  curl::api().easy_pause(easy_.get(), still_paused);
}

void EasyTransfer::finish(CURLcode code) {
  finished_ = true;
  if (code == CURLE_OK) {
    state_->on_done(std::nullopt);
  } else if (code == CURLE_ABORTED_BY_CALLBACK && upload_failure_) {
    state_->on_done(std::move(upload_failure_));
  } else if (code == CURLE_COULDNT_CONNECT && address_refusal_) {
    state_->on_done(std::move(address_refusal_));
  } else if (code == CURLE_OUT_OF_MEMORY && !state_->head_complete()) {
    // libcurl refuses a header field past its limit (100 KiB) with this code
    // and no text of its own.
    state_->on_done(std::string(kHeadersTooLarge));
  } else {
    state_->on_done(error_text_[0] != '\0' ? std::string(error_text_.data())
                                           : std::string(curl::api().easy_strerror(code)));
  }
}

void EasyTransfer::abandon(std::string reason) {
  finished_ = true;
  state_->on_done(std::move(reason));
}

}  // namespace stream_http_client
