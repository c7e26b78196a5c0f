/*
 * Turns the messages of an XDND drag into file-drop inputs for one window and answers the drag's
 * source. handle() sorts the messages: entered() stores an offer, and moved(), left() and
 * dropped() work on it, so they may run only while offer_ is set. An input can destroy the window
 * and this object with it; deliver() reports that through `gone`, and its callers then return
 * without touching a member.
 */
#include "xdnd.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>

#include "x11_session.h"
#include "xstd/percent_encoding.h"
#include "xstd/utf8.h"
// Last: Xlib's macros must not meet the headers above.
#include <X11/Xlib.h>

namespace zuda_x11 {
namespace {

using zuda::mouse::FileDropEvent;

constexpr std::uint32_t kVersion = 5;
// What a file list may take.
constexpr std::size_t kMaxUriListBytes = std::size_t{16} << 20;

bool is_local_host(std::string_view host) {
  if (host.empty() || host == "localhost") return true;
  std::array<char, 256> name{};
  // The array starts zeroed and its last byte is held back, so the name is terminated even when it
  // fills the rest.
  return ::gethostname(name.data(), name.size() - 1) == 0 && host == std::string_view(name.data());
}

}  // namespace

std::vector<std::filesystem::path> file_paths_of_uri_list(std::string_view uri_list) {
  constexpr std::string_view kScheme = "file://";
  std::vector<std::filesystem::path> paths;
  while (!uri_list.empty()) {
    const std::size_t end = uri_list.find('\n');
    std::string_view line = uri_list.substr(0, end);
    uri_list = end == std::string_view::npos ? std::string_view() : uri_list.substr(end + 1);
    // The format ends lines with CR LF; a bare LF is accepted too.
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.empty() || line.front() == '#' || !line.starts_with(kScheme)) continue;
    line.remove_prefix(kScheme.size());
    const std::size_t slash = line.find('/');
    if (slash == std::string_view::npos || !is_local_host(line.substr(0, slash))) continue;
    paths.emplace_back(xstd::utf8::lossy(xstd::percent_encoding::decode(line.substr(slash))));
  }
  return paths;
}

XdndTarget::XdndTarget(X11Session& session, xcb_window_t window, Deliver deliver)
    : session_(session), window_(window), deliver_(std::move(deliver)) {}

void XdndTarget::advertise() const {
  xcb_change_property(session_.connection().xcb(), XCB_PROP_MODE_REPLACE, window_,
                      session_.selections().atoms().xdnd_aware, XCB_ATOM_ATOM, 32, 1, &kVersion);
}

bool XdndTarget::handle(const XEvent& event) {
  if (event.type != ClientMessage || event.xclient.format != 32) return false;
  const SelectionAtoms& atoms = session_.selections().atoms();
  const auto type = static_cast<xcb_atom_t>(event.xclient.message_type);
  std::uint32_t data[5];
  // Xlib hands 32-bit items over as longs, which may be 64 bits wide; narrowing restores the ids
  // and flags.
  for (std::size_t i = 0; i < 5; ++i) data[i] = static_cast<std::uint32_t>(event.xclient.data.l[i]);
  const xcb_window_t source = data[0];
  if (type == atoms.xdnd_enter) {
    entered(source, data);
    return true;
  }
  if (type != atoms.xdnd_position && type != atoms.xdnd_leave && type != atoms.xdnd_drop) return false;
  // Messages of another drag than the one entered are stale.
  if (!offer_ || offer_->source != source) return true;
  if (type == atoms.xdnd_position) {
    moved(data[2]);
  } else if (type == atoms.xdnd_leave) {
    left();
  } else {
    dropped();
  }
  return true;
}

void XdndTarget::entered(xcb_window_t source, const std::uint32_t (&data)[5]) {
  // A new drag without the old one's end: the old one has left.
  if (offer_ && !left()) return;  // the window went
  Selections& selections = session_.selections();
  const SelectionAtoms& atoms = selections.atoms();
  std::vector<xcb_atom_t> types;
  // Bit 0 says that the source has more than three types and lists them in a property; otherwise
  // up to three stand in the message itself, with unused places set to none.
  if ((data[1] & 1) != 0) {
    types = session_.connection().cardinal_property(source, atoms.xdnd_type_list).value_or(std::vector<std::uint32_t>{});
  } else {
    for (std::size_t i = 2; i < 5; ++i) {
      if (data[i] != XCB_ATOM_NONE) types.push_back(data[i]);
    }
  }
  Offer offer;
  offer.source = source;
  if (std::ranges::find(types, atoms.text_uri_list) != types.end()) {
    const auto list = selections.convert(atoms.xdnd_selection, atoms.text_uri_list, XCB_CURRENT_TIME, kMaxUriListBytes);
    if (list) {
      auto paths = file_paths_of_uri_list({reinterpret_cast<const char*>(list->data()), list->size()});
      if (!paths.empty()) offer.paths = std::move(paths);
    }
  }
  // Stored even without paths, so that the source's later messages match an offer and get a
  // refusal as their answer.
  offer_ = std::move(offer);
}

void XdndTarget::moved(std::uint32_t root_position) {
  const XConnection& connection = session_.connection();
  xcb_connection_t* xcb = connection.xcb();
  // x is in the high half and y in the low, both signed: 0x0064FFFE means x 100, y -2.
  const auto root_x = static_cast<std::int16_t>(root_position >> 16);
  const auto root_y = static_cast<std::int16_t>(root_position & 0xFFFF);
  xcb_translate_coordinates_reply_t* translated = xcb_translate_coordinates_reply(
      xcb, xcb_translate_coordinates(xcb, connection.root(), window_, root_x, root_y), nullptr);
  // Without a reply the last known position stands. At a scale of 1.5, 300 device pixels become
  // 200 logical ones.
  if (translated != nullptr) {
    const float scale = session_.scale_factor();
    offer_->position = {geometry::px(static_cast<float>(translated->dst_x) / scale),
                        geometry::px(static_cast<float>(translated->dst_y) / scale)};
    std::free(translated);
  }
  bool accepted = false;
  if (offer_->paths) {
    bool gone = false;
    if (!offer_->entered) {
      accepted = deliver(FileDropEvent{FileDropEvent::Entered{offer_->position, {*offer_->paths}}}, gone);
      if (gone) return;
      // Set only when the input was taken, so after a refusal the next position offers Entered
      // again.
      offer_->entered = accepted;
    } else {
      accepted = deliver(FileDropEvent{FileDropEvent::Updated{offer_->position}}, gone);
      if (gone) return;
    }
  }
  // Bit 1: send positions everywhere, not only outside a rectangle.
  answer(offer_->source, session_.selections().atoms().xdnd_status, (accepted ? 1u : 0u) | 2u, accepted);
}

// The flag is copied and the offer cleared before the delivery, so active() is already false
// during the callback and no member is needed after it.
bool XdndTarget::left() {
  const bool entered = offer_->entered;
  offer_.reset();
  bool gone = false;
  if (entered) deliver(FileDropEvent{FileDropEvent::Exited{}}, gone);
  return !gone;
}

void XdndTarget::dropped() {
  // Copied because left() clears the offer before the answer is sent.
  const xcb_window_t source = offer_->source;
  bool taken = false;
  if (offer_->entered) {
    bool gone = false;
    taken = deliver(FileDropEvent{FileDropEvent::Dropped{offer_->position}}, gone);
    // Once the window has gone, after either input, no answer follows, since answer() needs this
    // object's members.
    if (gone || !left()) return;
  } else {
    // The source never got an acceptance, but it is still told that the drop has finished.
    offer_.reset();
  }
  answer(source, session_.selections().atoms().xdnd_finished, taken ? 1u : 0u, taken);
}

bool XdndTarget::deliver(zuda::platform::PlatformInput input, bool& gone) {
  const std::optional<bool> taken = deliver_(std::move(input));
  // An empty result means the window went; false means it is still there but took nothing. `gone`
  // is the caller's local variable, so writing it is valid even after the target was destroyed.
  gone = !taken.has_value();
  return taken.value_or(false);
}

void XdndTarget::answer(xcb_window_t source, xcb_atom_t type, std::uint32_t flags, bool accepted) {
  xcb_client_message_event_t message{};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = source;
  message.type = type;
  message.data.data32[0] = window_;
  // In a status, 3 accepts and 2 refuses; in a finish, 1 and 0 do.
  message.data.data32[1] = flags;
  const xcb_atom_t action = accepted ? session_.selections().atoms().xdnd_action_copy : xcb_atom_t{XCB_ATOM_NONE};
  // XdndStatus: an empty rectangle in [2] and [3], the action in [4];
  // XdndFinished: the action in [2].
  message.data.data32[type == session_.selections().atoms().xdnd_status ? 4 : 2] = action;
  // With an empty event mask, the server sends the event to the client that created the source
  // window.
  xcb_send_event(session_.connection().xcb(), 0, source, XCB_EVENT_MASK_NO_EVENT,
                 reinterpret_cast<const char*>(&message));
  session_.connection().flush();
}

}  // namespace zuda_x11
