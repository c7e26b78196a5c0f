/*
 * Plays the source of an XDND drag over its own X connection. The constructor interns the atoms,
 * publishes the offered types and takes XdndSelection before it starts a ServingThread. Enter,
 * move, leave and drop each send one client message from the caller's thread, while handle() on
 * the serving thread supplies the data and turns the target's replies into strings for answers()
 * and wait_for_answers(). No state of the drag is kept, so the caller chooses the order, for
 * example enter, move, then drop.
 */
#include "zuda_x11/testing/xdnd_source.h"

#include <xcb/xcb.h>

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>

#include "serving_thread.h"
#include "xlog/fatal.h"
#include "zuda_x11/testing/x_server.h"

namespace zuda_x11::testing {

class XdndSource::Impl {
 public:
  Impl(std::vector<std::string> types, std::string uri_list) : uri_list_(std::move(uri_list)) {
    x_server();
    connection_ = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection_) != 0) xlog::fatal("the drag source cannot connect to the X server");
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    for (const std::string& type : types) types_.push_back(atom(type));
    window_ = xcb_generate_id(connection_);
    // Never mapped: the window only gives the drag an identity, owns the selection and receives
    // the target's replies.
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, root, -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    // Lists all the types, as the enter message has room for only three.
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window_, atom("XdndTypeList"), XCB_ATOM_ATOM, 32,
                        static_cast<std::uint32_t>(types_.size()), types_.data());
    // As owner of this selection, the window is sent the target's requests for the dropped data.
    xcb_set_selection_owner(connection_, window_, atom("XdndSelection"), XCB_CURRENT_TIME);
    // Fills atoms_ before the thread starts. handle() and send() look names up with at(), which
    // throws for a missing one, and a later insert would race with the thread's reads.
    for (const char* name : {"XdndEnter", "XdndPosition", "XdndLeave", "XdndDrop", "XdndStatus", "XdndFinished",
                             "XdndActionCopy", "TARGETS", "text/uri-list"}) {
      atom(name);
    }
    // Makes sure the server has the type list and the selection owner before a caller can start a
    // drag.
    sync();
    serving_ = std::make_unique<ServingThread>(connection_, [this](const xcb_generic_event_t& event) { handle(event); });
  }

  ~Impl() {
    // Stops the thread before the connection it reads from is closed.
    serving_.reset();
    xcb_disconnect(connection_);
  }

  // The first data word names the source window in every message, so callers pass only the other
  // four. The type must be one of the names interned by the constructor.
  void send(xcb_window_t target, std::string_view type, std::uint32_t d1, std::uint32_t d2, std::uint32_t d3,
            std::uint32_t d4) {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = target;
    message.type = atoms_.at(std::string(type));
    message.data.data32[0] = window_;
    message.data.data32[1] = d1;
    message.data.data32[2] = d2;
    message.data.data32[3] = d3;
    message.data.data32[4] = d4;
    xcb_send_event(connection_, 0, target, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
    xcb_flush(connection_);
  }

  void enter(xcb_window_t target) {
    // Slots without a type stay 0, which is XCB_ATOM_NONE.
    std::uint32_t listed[3] = {};
    for (std::size_t i = 0; i < types_.size() && i < 3; ++i) listed[i] = types_[i];
    // The top byte carries protocol version 5, and bit 0 tells the target to read XdndTypeList for
    // more types. Three types give 0x05000000, four give 0x05000001.
    send(target, "XdndEnter", (5u << 24) | (types_.size() > 3 ? 1u : 0u), listed[0], listed[1], listed[2]);
  }

  // Asks the server only for a name it has not seen. Once the thread runs, call it only with known
  // names, because the insert takes no lock.
  xcb_atom_t atom(std::string_view name) {
    const auto known = atoms_.find(std::string(name));
    if (known != atoms_.end()) return known->second;
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection_, xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(name.size()), name.data()), nullptr);
    if (reply == nullptr) xlog::fatal("the drag source cannot intern its atoms");
    const xcb_atom_t interned = reply->atom;
    std::free(reply);
    atoms_.emplace(std::string(name), interned);
    return interned;
  }

  std::vector<std::string> answers() const {
    std::lock_guard lock(mutex_);
    return answers_;
  }

  // The count covers all answers since construction, not new ones: with two already in, waiting
  // for 2 returns at once.
  bool wait_for(std::size_t count, std::chrono::milliseconds bound) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, bound, [&] { return answers_.size() >= count; });
  }

 private:
  // Returns once the server has handled every request made so far; only
  // before the serving thread starts.
  void sync() { std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr)); }

  void handle(const xcb_generic_event_t& event) {
    // Messages from the target come through SendEvent, which sets the top bit; the mask removes
    // it.
    switch (event.response_type & 0x7f) {
      case XCB_SELECTION_REQUEST: {
        const auto& request = reinterpret_cast<const xcb_selection_request_event_t&>(event);
        xcb_atom_t property = request.property;
        if (request.target == atoms_.at("text/uri-list")) {
          xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, request.requestor, property, request.target, 8,
                              static_cast<std::uint32_t>(uri_list_.size()), uri_list_.data());
        } else if (request.target == atoms_.at("TARGETS")) {
          xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, request.requestor, property, XCB_ATOM_ATOM, 32,
                              static_cast<std::uint32_t>(types_.size()), types_.data());
        } else {
          // A notify without a property tells the requestor that this target cannot be supplied.
          // It must still be sent, or the requestor would go on waiting.
          property = XCB_ATOM_NONE;
        }
        xcb_selection_notify_event_t notify{};
        notify.response_type = XCB_SELECTION_NOTIFY;
        notify.time = request.time;
        notify.requestor = request.requestor;
        notify.selection = request.selection;
        notify.target = request.target;
        notify.property = property;
        // An X event is 32 bytes and xcb_send_event reads that many, but this struct has only 24,
        // so it is copied into a zeroed buffer.
        char bytes[32] = {};
        std::memcpy(bytes, &notify, sizeof notify);
        // Sent after the property is written, so the data is there when the requestor hears of it.
        // ServingThread flushes both once this handler returns.
        xcb_send_event(connection_, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT, bytes);
        return;
      }
      case XCB_CLIENT_MESSAGE: {
        const auto& message = reinterpret_cast<const xcb_client_message_event_t&>(event);
        const bool status = message.type == atoms_.at("XdndStatus");
        // Any other client message is dropped, including the one that wakes the thread for its
        // stop.
        if (!status && message.type != atoms_.at("XdndFinished")) return;
        const bool accepted = (message.data.data32[1] & 1) != 0;
        // Both replies keep the accept flag in bit 0 of word 1, but the action is in word 4 of a
        // status and word 2 of a finished message. The results read like "status accept copy" or
        // "finished refuse".
        const xcb_atom_t action = message.data.data32[status ? 4 : 2];
        std::string answer = status ? "status " : "finished ";
        answer += accepted ? "accept" : "refuse";
        if (action == atoms_.at("XdndActionCopy")) answer += " copy";
        {
          std::lock_guard lock(mutex_);
          answers_.push_back(std::move(answer));
        }
        changed_.notify_all();
        return;
      }
      default:
        return;
    }
  }

  std::string uri_list_;
  xcb_connection_t* connection_ = nullptr;
  xcb_window_t window_ = 0;
  std::vector<xcb_atom_t> types_;
  std::map<std::string, xcb_atom_t> atoms_;  // complete before the thread starts
  std::unique_ptr<ServingThread> serving_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  // Oldest first, one for each reply.
  std::vector<std::string> answers_;
};

XdndSource::XdndSource(std::vector<std::string> types, std::string uri_list)
    : impl_(std::make_unique<Impl>(std::move(types), std::move(uri_list))) {}
// Defined here, where Impl is complete, as unique_ptr needs for the deletion.
XdndSource::~XdndSource() = default;

void XdndSource::enter(std::uint32_t target) { impl_->enter(target); }
void XdndSource::move(std::uint32_t target, int root_x, int root_y) {
  // Packs x into the high half and y into the low half: 300,200 gives 0x012C00C8. The mask keeps
  // the sign bits of a negative y from overwriting x.
  const auto position = (static_cast<std::uint32_t>(root_x) << 16) | (static_cast<std::uint32_t>(root_y) & 0xFFFF);
  impl_->send(target, "XdndPosition", 0, position, XCB_CURRENT_TIME, impl_->atom("XdndActionCopy"));
}
void XdndSource::leave(std::uint32_t target) { impl_->send(target, "XdndLeave", 0, 0, 0, 0); }
// The time goes in the third data word here, but in the fourth for a position message.
void XdndSource::drop(std::uint32_t target) { impl_->send(target, "XdndDrop", 0, XCB_CURRENT_TIME, 0, 0); }

std::vector<std::string> XdndSource::answers() const { return impl_->answers(); }
bool XdndSource::wait_for_answers(std::size_t count, std::chrono::milliseconds bound) const {
  return impl_->wait_for(count, bound);
}

}  // namespace zuda_x11::testing
