/*
 * Serves and reads X11 selections through one window, using xcb for the requests and Xlib's event
 * queue for the waiting. As owner, write stores the contents and takes the selection; handle then
 * passes requests to answer, which writes a small value whole or starts a transfer that
 * property_deleted moves on by one chunk per deletion. As reader, read goes through OwnerSource to
 * convert, which waits for the owner's answer and leaves the collecting to read_transfer. The
 * owner's state is in owned_ and outgoing_, the reader's in transfer_property_. Other programs get
 * their answers only as events are passed to handle.
 */
#include "selection.h"

#include <fmt/core.h>
#include <poll.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "xlog/xlog.h"
#include "xstd/utf8.h"
// Last: Xlib's macros must not meet the headers above.
#include <X11/Xlib.h>

namespace zuda_x11 {

using zuda::clipboard::Bytes;
using Clock = std::chrono::steady_clock;

// One INCR transfer under way, found again by the pair of requestor and property. It holds its own
// share of the bytes, so it can finish after owned_ has moved on to other contents. It stays
// listed once sent has reached the size, because the closing empty chunk is still owed.
struct Selections::Outgoing {
  xcb_window_t requestor;
  xcb_atom_t property;
  xcb_atom_t type;
  std::shared_ptr<const Bytes> bytes;
  std::size_t sent = 0;
  Clock::time_point deadline;
};

namespace {

// The largest piece written to a property at once.
constexpr std::size_t kMaxChunk = std::size_t{256} << 10;
// What a list of targets may take.
constexpr std::size_t kMaxTargetsBytes = std::size_t{64} << 10;

// xcb allocates replies and errors with malloc and leaves them to the caller, so they must go back
// through free and not delete.
struct FreeReply {
  void operator()(void* reply) const { std::free(reply); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeReply>;

// Paired by index with kFixedAtoms: intern puts the atom of the name at position i into the member
// at position i.
constexpr std::string_view kFixedNames[] = {
    "CLIPBOARD",    "TARGETS",      "INCR",          "UTF8_STRING",    "text/plain;charset=utf-8",
    "ZUDA_SELECTION", "XdndAware",  "XdndEnter",     "XdndPosition",   "XdndStatus",
    "XdndLeave",    "XdndDrop",     "XdndFinished",  "XdndActionCopy", "XdndSelection",
    "XdndTypeList", "text/uri-list",
};
constexpr xcb_atom_t SelectionAtoms::*kFixedAtoms[] = {
    &SelectionAtoms::clipboard,     &SelectionAtoms::targets,         &SelectionAtoms::incr,
    &SelectionAtoms::utf8_string,   &SelectionAtoms::text_plain_utf8, &SelectionAtoms::transfer,
    &SelectionAtoms::xdnd_aware,    &SelectionAtoms::xdnd_enter,      &SelectionAtoms::xdnd_position,
    &SelectionAtoms::xdnd_status,   &SelectionAtoms::xdnd_leave,      &SelectionAtoms::xdnd_drop,
    &SelectionAtoms::xdnd_finished, &SelectionAtoms::xdnd_action_copy, &SelectionAtoms::xdnd_selection,
    &SelectionAtoms::xdnd_type_list, &SelectionAtoms::text_uri_list,
};
// Compares the lengths only. Two entries swapped in one list would still compile and give two
// members each other's atoms, so both lists must be edited together.
static_assert(std::size(kFixedNames) == std::size(kFixedAtoms));

// The pasteboard's types that are targets of their own: all but the text.
std::vector<std::string_view> own_target_types() {
  // intern walks this one list twice, to ask for the atoms and to file them, so the order is free
  // but must not change between the two.
  std::vector<std::string_view> types{zuda::clipboard::kTextHashType, zuda::clipboard::kMetadataType};
  for (const auto format : zuda::clipboard::kImageFormats) types.push_back(zuda::clipboard::image_type(format));
  return types;
}

// The text in Latin-1, "?" for what Latin-1 lacks.
Bytes latin1_of(std::string_view text) {
  // The loop below trusts each lead byte for the length and reads the following bytes without a
  // bounds check, so it needs the well-formed UTF-8 that this step provides.
  const std::string valid = xstd::utf8::lossy(text);
  Bytes latin1;
  // An upper bound: each character takes at least one byte in UTF-8 and exactly one in the result.
  latin1.reserve(valid.size());
  for (std::size_t at = 0; at < valid.size();) {
    const auto lead = static_cast<unsigned char>(valid[at]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    // The shift leaves just the payload bits of the lead byte. For C3 A9 the length is 2, the mask
    // 0x1F and the start 3; the next byte gives (3 << 6) | 0x29 = 0xE9, which fits one byte. For
    // E2 82 AC the result is 0x20AC, which does not, so "?" is written.
    std::uint32_t code = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) code = (code << 6) | (static_cast<unsigned char>(valid[at + i]) & 0x3F);
    latin1.push_back(code < 0x100 ? static_cast<std::uint8_t>(code) : static_cast<std::uint8_t>('?'));
    at += length;
  }
  return latin1;
}

// Latin-1 bytes equal their code points, so no table is needed. Bytes from 0x80 up become two, so
// the result can be twice as long as the input and a size limit has to be checked again
// afterwards.
Bytes utf8_of_latin1(const Bytes& latin1) {
  std::string utf8;
  utf8.reserve(latin1.size());
  for (const std::uint8_t byte : latin1) xstd::utf8::append(utf8, static_cast<char32_t>(byte));
  return Bytes(utf8.begin(), utf8.end());
}

// The event a request waits for: the owner's SelectionNotify, or a new
// value of the transfer property (an INCR chunk).
struct Awaited {
  // The third field is read as a selection for SelectionNotify and as a property for
  // PropertyNotify; target counts only for the former, so callers waiting for a property pass none
  // there.
  Window window;
  int type;
  Atom selection_or_property;
  Atom target;
};

// Xlib runs this while it searches its queue, so it must only look at the event and never call
// back into Xlib.
Bool is_awaited(Display* /*display*/, XEvent* event, XPointer argument) {
  const auto& awaited = *reinterpret_cast<const Awaited*>(argument);
  if (event->type != awaited.type) return False;
  if (event->type == SelectionNotify) {
    const XSelectionEvent& notify = event->xselection;
    return static_cast<Bool>(notify.requestor == awaited.window && notify.selection == awaited.selection_or_property &&
                             notify.target == awaited.target);
  }
  // Deletions are left out on purpose: reading a chunk deletes the property and so raises a
  // PropertyNotify of its own, which must not pass for the next chunk.
  const XPropertyEvent& property = event->xproperty;
  return static_cast<Bool>(property.window == awaited.window && property.atom == awaited.selection_or_property &&
                           property.state == PropertyNewValue);
}

// Takes the awaited event out of Xlib's queue, reading from the server until
// it comes or `bound` has passed. Every other event stays queued, in order.
std::optional<XEvent> wait_for(XConnection& connection, Awaited awaited, std::chrono::milliseconds bound) {
  const auto deadline = Clock::now() + bound;
  // The request being waited on may still sit in the output buffer; without the flush the other
  // side would never see it and the wait would run out.
  connection.flush();
  while (!connection.lost()) {
    XEvent event;
    if (XCheckIfEvent(connection.display(), &event, is_awaited, reinterpret_cast<XPointer>(&awaited)) == True) {
      return event;
    }
    // Rounded up, so that a remainder of 0.4 ms still counts as 1 and not as expired. The queue is
    // searched before this check, so an event that has already arrived is found even when the
    // bound is zero.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) break;
    pollfd readable{.fd = connection.fd(), .events = POLLIN, .revents = 0};
    // Bounded slices: Xlib may have buffered input during a reply wait.
    ::poll(&readable, 1, static_cast<int>(std::min<std::int64_t>(left.count(), 50)));
  }
  return std::nullopt;
}

struct Property {
  xcb_atom_t type = XCB_ATOM_NONE;  // none: the window has no such property
  std::uint8_t format = 0;
  Bytes bytes;
  bool too_large = false;
};

// Reads a whole property of at most `limit` bytes in one request; deletes it
// when it was read whole and `remove` is set.
Property read_property(xcb_connection_t* xcb, xcb_window_t window, xcb_atom_t property, std::size_t limit,
                       bool remove) {
  // Lengths are asked for in 4-byte words, with one more than the limit needs, so that an excess
  // shows. With a limit of 10 this asks for 3 words: a property of 11 bytes comes whole but fails
  // the length check, and one of 13 leaves bytes_after at 1.
  const std::size_t words = std::min<std::size_t>(limit / 4 + 1, std::numeric_limits<std::uint32_t>::max());
  Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
      xcb,
      xcb_get_property(xcb, remove ? 1 : 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0,
                       static_cast<std::uint32_t>(words)),
      nullptr));
  Property read;
  // A failed request reads the same as a missing property, so callers have one case to handle.
  if (!reply || reply->type == XCB_ATOM_NONE) return read;
  read.type = reply->type;
  read.format = reply->format;
  const auto length = static_cast<std::size_t>(xcb_get_property_value_length(reply.get()));
  // The server carries out the deletion only when bytes_after is 0. A property with bytes left
  // over therefore stays on the window, and the caller has to remove it.
  if (reply->bytes_after > 0 || length > limit) {
    read.too_large = true;
    return read;
  }
  const auto* first = static_cast<const std::uint8_t*>(xcb_get_property_value(reply.get()));
  read.bytes.assign(first, first + length);
  return read;
}

void send_selection_notify(xcb_connection_t* xcb, xcb_window_t requestor, xcb_atom_t selection, xcb_atom_t target,
                           xcb_atom_t property, xcb_timestamp_t time) {
  // SendEvent always takes 32 bytes from the pointer, more than the struct holds. The copy into a
  // zeroed buffer keeps it from reading past the struct and sending stray memory.
  std::array<char, 32> event{};
  xcb_selection_notify_event_t notify{};
  notify.response_type = XCB_SELECTION_NOTIFY;
  notify.time = time;
  notify.requestor = requestor;
  notify.selection = selection;
  notify.target = target;
  notify.property = property;
  static_assert(sizeof notify <= sizeof event);
  std::memcpy(event.data(), &notify, sizeof notify);
  xcb_send_event(xcb, 0, requestor, XCB_EVENT_MASK_NO_EVENT, event.data());
}

void select_property_changes(xcb_connection_t* xcb, xcb_window_t window, bool select) {
  // The mask belongs to this client alone, so the requestor's own event selection is untouched. It
  // is replaced as a whole, not added to.
  const std::uint32_t mask = select ? XCB_EVENT_MASK_PROPERTY_CHANGE : XCB_EVENT_MASK_NO_EVENT;
  xcb_change_window_attributes(xcb, window, XCB_CW_EVENT_MASK, &mask);
}

// The pasteboard of the selection's owner, asked for over X.
class OwnerSource final : public zuda::clipboard::PasteboardSource {
 public:
  // Keeps a reference, so it must not outlive the Selections; read makes one on the stack for a
  // single read.
  OwnerSource(Selections& selections, xcb_atom_t selection) : selections_(selections), selection_(selection) {}

  bool offers(std::string_view type) override {
    const SelectionAtoms& atoms = selections_.atoms();
    // Text counts as offered under any one of its three targets, the same three that data tries.
    if (type == zuda::clipboard::kTextType) {
      return has(atoms.utf8_string) || has(atoms.text_plain_utf8) || has(XCB_ATOM_STRING);
    }
    const auto found = atoms.types.find(type);
    return found != atoms.types.end() && has(found->second);
  }

  // Only targets the owner offers are asked for: some owners answer any
  // target with their data.
  std::optional<Bytes> data(std::string_view type, std::size_t limit) override {
    const SelectionAtoms& atoms = selections_.atoms();
    if (type != zuda::clipboard::kTextType) {
      const auto found = atoms.types.find(type);
      if (found == atoms.types.end() || !has(found->second)) return std::nullopt;
      return selections_.convert(selection_, found->second, XCB_CURRENT_TIME, limit);
    }
    // UTF-8 targets come first because Latin-1 may have lost characters. The first one listed
    // decides: if its conversion fails, the read gives none and the later targets are not tried.
    for (const xcb_atom_t target : {atoms.utf8_string, atoms.text_plain_utf8}) {
      if (has(target)) return selections_.convert(selection_, target, XCB_CURRENT_TIME, limit);
    }
    if (!has(XCB_ATOM_STRING)) return std::nullopt;
    std::optional<Bytes> latin1 = selections_.convert(selection_, XCB_ATOM_STRING, XCB_CURRENT_TIME, limit);
    if (!latin1) return std::nullopt;
    Bytes utf8 = utf8_of_latin1(*latin1);
    // The limit passed to convert covered the Latin-1 bytes only. With a limit of 100, a text of
    // 60 bytes all above 0x7F passes there but grows to 120 here.
    if (utf8.size() > limit) return std::nullopt;
    return utf8;
  }

 private:
  // Asks for the list once and keeps it for the life of this source. A refusal or silence is kept
  // as an empty list, so an owner that does not answer costs one wait and not one for each type.
  bool has(xcb_atom_t target) {
    if (!targets_) targets_ = selections_.targets(selection_, XCB_CURRENT_TIME).value_or(std::vector<xcb_atom_t>{});
    return std::ranges::find(*targets_, target) != targets_->end();
  }

  Selections& selections_;
  xcb_atom_t selection_;
  std::optional<std::vector<xcb_atom_t>> targets_;
};

}  // namespace

xstd::Result<SelectionAtoms> SelectionAtoms::intern(xcb_connection_t* connection) {
  std::vector<std::string_view> names(std::begin(kFixedNames), std::end(kFixedNames));
  const std::vector<std::string_view> types = own_target_types();
  names.insert(names.end(), types.begin(), types.end());
  const std::vector<xcb_atom_t> interned = XTRY(intern_atoms(connection, names));
  SelectionAtoms atoms;
  for (std::size_t i = 0; i < std::size(kFixedAtoms); ++i) atoms.*kFixedAtoms[i] = interned[i];
  for (std::size_t i = 0; i < types.size(); ++i) {
    // The pasteboard types were appended after the 17 fixed names, so type 0 has its atom at index
    // 17.
    atoms.types.emplace(std::string(types[i]), interned[std::size(kFixedAtoms) + i]);
  }
  return atoms;
}

// The view points into the key held by the map, so it is valid only as long as this object and its
// entry are.
std::optional<std::string_view> SelectionAtoms::type_of(xcb_atom_t atom) const {
  for (const auto& [name, each] : types) {
    if (each == atom) return name;
  }
  return std::nullopt;
}

xstd::Result<std::unique_ptr<Selections>> Selections::open(XConnection& connection, Options options) {
  xcb_connection_t* xcb = connection.xcb();
  SelectionAtoms atoms = XTRY(SelectionAtoms::intern(xcb));
  const xcb_window_t window = xcb_generate_id(xcb);
  // Chunks from an owner are announced as property changes on this window; without this mask
  // read_transfer would wait in vain.
  const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
  const xcb_void_cookie_t made =
      xcb_create_window_checked(xcb, 0, window, connection.root(), -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                                XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
  // The check waits for the server, so a window that could not be made is reported here and not as
  // a stray error later.
  if (Reply<xcb_generic_error_t> error{xcb_request_check(xcb, made)}) {
    return xstd::fail("cannot make the selection window (X error {})", error->error_code);
  }
  return std::make_unique<Selections>(Private{}, connection, std::move(atoms), window, options);
}

Selections::Selections(Private, XConnection& connection, SelectionAtoms atoms, xcb_window_t window, Options options)
    : connection_(connection),
      atoms_(std::move(atoms)),
      window_(window),
      options_(options),
      transfer_property_(atoms_.transfer) {
  // Requests are at most the server's largest, header included.
  const std::size_t largest = std::size_t{xcb_get_maximum_request_length(connection_.xcb())} * 4;
  // The server states its maximum in 4-byte units, and 1024 bytes are set aside for the request
  // around the data. A maximum of 65535 units is 262140 bytes and gives chunks of 261116; larger
  // maxima stop at kMaxChunk, and tiny ones at 1024.
  chunk_size_ = std::clamp<std::size_t>(largest > 1024 ? largest - 1024 : 1024, 1024, kMaxChunk);
}

// Stops listening on the requestors' windows, which outlive this object, and destroys its own, at
// which the server also ends its ownership of selections. The connection must still be alive here.
Selections::~Selections() {
  xcb_connection_t* xcb = connection_.xcb();
  for (const Outgoing& transfer : outgoing_) select_property_changes(xcb, transfer.requestor, false);
  xcb_destroy_window(xcb, window_);
  connection_.flush();
}

bool Selections::handle(XEvent& event) {
  drop_stalled_transfers();
  switch (event.type) {
    case SelectionRequest: {
      const XSelectionRequestEvent& request = event.xselectionrequest;
      // Requests for another window of this process are left for whoever owns that window.
      if (request.owner != window_) return false;
      answer({.requestor = static_cast<xcb_window_t>(request.requestor),
              .selection = static_cast<xcb_atom_t>(request.selection),
              .target = static_cast<xcb_atom_t>(request.target),
              .property = static_cast<xcb_atom_t>(request.property),
              .time = static_cast<xcb_timestamp_t>(request.time)});
      return true;
    }
    case SelectionClear:
      if (event.xselectionclear.window != window_) return false;
      owned_.erase(static_cast<xcb_atom_t>(event.xselectionclear.selection));
      return true;
    case SelectionNotify:
      // A late answer to a request that stopped waiting.
      return event.xselection.requestor == window_;
    case PropertyNotify: {
      const XPropertyEvent& change = event.xproperty;
      if (change.window == window_) return true;  // a late chunk, or our own deletion
      if (change.state != PropertyDelete) {
        // A new value on a requestor's window is usually the echo of a chunk just written, so it
        // is taken without further action.
        return std::ranges::any_of(outgoing_, [&](const Outgoing& t) { return t.requestor == change.window; });
      }
      const auto window = static_cast<xcb_window_t>(change.window);
      const auto property = static_cast<xcb_atom_t>(change.atom);
      const auto transfer = std::ranges::find_if(
          outgoing_, [&](const Outgoing& t) { return t.requestor == window && t.property == property; });
      // property_deleted uses the transfer it finds without a check, so a deletion that matches
      // none must stop here.
      if (transfer == outgoing_.end()) return false;
      property_deleted(window, property);
      return true;
    }
    default:
      return false;
  }
}

// Gives none both for a target that is not known and for a type the contents lack; answer turns
// either into a refusal.
std::optional<std::pair<std::shared_ptr<const Bytes>, xcb_atom_t>> Selections::owned_data(
    const std::shared_ptr<const zuda::clipboard::PasteboardContents>& owned, xcb_atom_t target) const {
  const zuda::clipboard::PasteboardContents& contents = *owned;
  std::string_view type;
  if (target == atoms_.utf8_string || target == atoms_.text_plain_utf8 || target == XCB_ATOM_STRING) {
    type = zuda::clipboard::kTextType;
  } else if (const auto named = atoms_.type_of(target)) {
    type = *named;
  } else {
    return std::nullopt;
  }
  const auto found = contents.find(type);
  if (found == contents.end()) return std::nullopt;
  if (target == XCB_ATOM_STRING) {
    const std::string_view text(reinterpret_cast<const char*>(found->second.data()), found->second.size());
    // The one case where the stored bytes are converted, so the result needs a buffer of its own,
    // which lives as long as the transfer that holds it.
    return std::pair{std::make_shared<const Bytes>(latin1_of(text)), target};
  }
  // Shares the contents: a transfer keeps them alive past a new write.
  return std::pair{std::shared_ptr<const Bytes>(owned, &found->second), target};
}

// Sends exactly one SelectionNotify whatever happens, since the requestor is waiting for it. The
// property is written first, because the requestor reads it as soon as the notice arrives.
void Selections::answer(const Request& request) {
  xcb_connection_t* xcb = connection_.xcb();
  // Obsolete clients name no property: the target serves as one.
  const xcb_atom_t property = request.property == XCB_ATOM_NONE ? request.target : request.property;
  bool answered = false;
  if (const auto owned = owned_.find(request.selection); owned != owned_.end()) {
    if (request.target == atoms_.targets) {
      // Built from what is stored now, so a type that is not in the contents is not advertised.
      // One text entry stands for three targets.
      std::vector<xcb_atom_t> offered{atoms_.targets};
      for (const auto& [type, bytes] : *owned->second) {
        if (type == zuda::clipboard::kTextType) {
          offered.insert(offered.end(), {atoms_.utf8_string, atoms_.text_plain_utf8, XCB_ATOM_STRING});
        } else if (const auto found = atoms_.types.find(type); found != atoms_.types.end()) {
          offered.push_back(found->second);
        }
      }
      xcb_change_property(xcb, XCB_PROP_MODE_REPLACE, request.requestor, property, XCB_ATOM_ATOM, 32,
                          static_cast<std::uint32_t>(offered.size()), offered.data());
      answered = true;
    } else if (auto data = owned_data(owned->second, request.target)) {
      auto [bytes, type] = *std::move(data);
      // A value of exactly chunk_size_ still goes whole. Past that, property changes are selected
      // before the INCR property is written, so the deletion that asks for the first chunk cannot
      // be missed.
      if (bytes->size() > chunk_size_) {
        // Incrementally: the size first, then a chunk each time the
        // requestor deletes the property, then an empty chunk.
        select_property_changes(xcb, request.requestor, true);
        // The property holds a single 32-bit number, so larger sizes are capped. Only the empty
        // chunk marks the end.
        const auto size = static_cast<std::uint32_t>(std::min<std::size_t>(bytes->size(), UINT32_MAX));
        xcb_change_property(xcb, XCB_PROP_MODE_REPLACE, request.requestor, property, atoms_.incr, 32, 1, &size);
        outgoing_.push_back({.requestor = request.requestor,
                             .property = property,
                             .type = type,
                             .bytes = std::move(bytes),
                             .sent = 0,
                             .deadline = Clock::now() + options_.wait});
      } else {
        xcb_change_property(xcb, XCB_PROP_MODE_REPLACE, request.requestor, property, type, 8,
                            static_cast<std::uint32_t>(bytes->size()), bytes->data());
      }
      answered = true;
    }
  }
  send_selection_notify(xcb, request.requestor, request.selection, request.target,
                        answered ? property : xcb_atom_t{XCB_ATOM_NONE}, request.time);
  connection_.flush();
}

// Expects a listed transfer for this window and property. 600000 bytes in chunks of 262144 take
// four deletions: the first, of the INCR property, brings 262144, the next 262144, then 75712, and
// the last the empty chunk.
void Selections::property_deleted(xcb_window_t window, xcb_atom_t property) {
  xcb_connection_t* xcb = connection_.xcb();
  const auto transfer = std::ranges::find_if(
      outgoing_, [&](const Outgoing& t) { return t.requestor == window && t.property == property; });
  // Becomes 0 once everything is sent, also when the size is an exact multiple of the chunk, so
  // the end is always marked by a chunk of its own.
  const std::size_t length = std::min(chunk_size_, transfer->bytes->size() - transfer->sent);
  xcb_change_property(xcb, XCB_PROP_MODE_REPLACE, window, property, transfer->type, 8,
                      static_cast<std::uint32_t>(length), transfer->bytes->data() + transfer->sent);
  transfer->sent += length;
  // Each chunk taken renews the wait, so a slow but steady requestor can take any amount of time
  // in total.
  transfer->deadline = Clock::now() + options_.wait;
  if (length == 0) {
    // The empty chunk ends the transfer.
    outgoing_.erase(transfer);
    // The same window may be taking another value under a different property, and that transfer
    // still depends on these events.
    if (std::ranges::none_of(outgoing_, [&](const Outgoing& t) { return t.requestor == window; })) {
      select_property_changes(xcb, window, false);
    }
  }
  connection_.flush();
}

void Selections::drop_stalled_transfers() {
  const auto now = Clock::now();
  const auto stalled = std::ranges::remove_if(outgoing_, [&](const Outgoing& t) { return t.deadline < now; });
  if (stalled.empty()) return;
  for (auto each = stalled.begin(); each != stalled.end(); ++each) {
    XLOG_DEBUG("a clipboard reader stopped taking data; dropped after {} of {} bytes", each->sent, each->bytes->size());
  }
  outgoing_.erase(stalled.begin(), stalled.end());
}

void Selections::write(xcb_atom_t selection, const zuda::clipboard::ClipboardItem& item) {
  // Must be looked up before the insertion below, after which the selection is always present.
  const bool owning = owned_.contains(selection);
  owned_.insert_or_assign(selection, std::make_shared<const zuda::clipboard::PasteboardContents>(
                                         zuda::clipboard::write_pasteboard(item)));
  // PRIMARY changes at every step of a drag: while no SelectionClear said
  // otherwise the new contents are served without a round trip. A copy
  // always takes the clipboard anew, so one made just after another
  // program's is never lost to the clear still queued.
  if (owning && selection == XCB_ATOM_PRIMARY) return;
  xcb_connection_t* xcb = connection_.xcb();
  xcb_set_selection_owner(xcb, window_, selection, XCB_CURRENT_TIME);
  // SetSelectionOwner has no reply, so asking for the owner is the way to learn whether it worked.
  // On failure the contents are removed again, and nothing is served for a selection this window
  // does not hold.
  Reply<xcb_get_selection_owner_reply_t> owner(
      xcb_get_selection_owner_reply(xcb, xcb_get_selection_owner(xcb, selection), nullptr));
  if (!owner || owner->owner != window_) {
    XLOG_WARN("could not take the {} selection", selection == XCB_ATOM_PRIMARY ? "primary" : "clipboard");
    owned_.erase(selection);
  }
}

std::optional<zuda::clipboard::ClipboardItem> Selections::read(xcb_atom_t selection) {
  xcb_connection_t* xcb = connection_.xcb();
  // The server is asked even when owned_ has an entry, because a SelectionClear may still be
  // waiting in the queue and the entry may be out of date.
  Reply<xcb_get_selection_owner_reply_t> owner(
      xcb_get_selection_owner_reply(xcb, xcb_get_selection_owner(xcb, selection), nullptr));
  if (!owner || owner->owner == XCB_WINDOW_NONE) return std::nullopt;
  // Answering from memory is needed, not just faster: a request to this same window would sit in
  // the queue while wait_for leaves it there, until the wait ran out.
  if (owner->owner == window_) {
    const auto owned = owned_.find(selection);
    return owned != owned_.end() ? zuda::clipboard::read_pasteboard(*owned->second) : std::nullopt;
  }
  OwnerSource source(*this, selection);
  return zuda::clipboard::read_pasteboard(source);
}

std::optional<std::vector<xcb_atom_t>> Selections::targets(xcb_atom_t selection, xcb_timestamp_t time) {
  const std::optional<Bytes> list = convert(selection, atoms_.targets, time, kMaxTargetsBytes);
  if (!list) return std::nullopt;
  // Division drops an incomplete atom at the end: 10 bytes give 2 atoms. The bytes are copied
  // because a byte buffer is not promised to be aligned for atoms.
  std::vector<xcb_atom_t> atoms(list->size() / sizeof(xcb_atom_t));
  std::memcpy(atoms.data(), list->data(), atoms.size() * sizeof(xcb_atom_t));
  return atoms;
}

std::optional<Bytes> Selections::convert(xcb_atom_t selection, xcb_atom_t target, xcb_timestamp_t time,
                                         std::size_t limit) {
  xcb_convert_selection(connection_.xcb(), window_, selection, target, transfer_property_, time);
  // Matching the selection and the target keeps a late answer to a different request from being
  // taken for this one.
  const auto notify = wait_for(connection_, {window_, SelectionNotify, selection, target}, options_.wait);
  if (!notify) {
    XLOG_DEBUG("the selection's owner did not answer");
    // It may still answer there.
    retire_transfer_property();
    return std::nullopt;
  }
  // A refusal, and a complete answer: the owner has nothing more to write, so the property can
  // serve the next request as it is.
  if (notify->xselection.property == None) return std::nullopt;
  return read_transfer(limit);
}

std::optional<Bytes> Selections::read_transfer(std::size_t limit) {
  xcb_connection_t* xcb = connection_.xcb();
  const xcb_atom_t property = transfer_property_;
  Property first = read_property(xcb, window_, property, limit, true);
  if (first.type == XCB_ATOM_NONE) return std::nullopt;
  if (first.too_large) {
    // The read left the oversized value in place, so it is removed here, or it would keep its
    // memory on the server and remain there for the next request.
    xcb_delete_property(xcb, window_, property);
    XLOG_WARN("ignored a selection larger than {} bytes", limit);
    return std::nullopt;
  }
  if (first.type != atoms_.incr) return std::move(first.bytes);
  // Deleting the INCR property (done by the read) asks for the first chunk.
  Bytes whole;
  while (true) {
    // The event for the INCR property itself is still queued, so the first pass usually takes that
    // one. A chunk can thus be read before its own event, which later finds nothing and just goes
    // round again. The wait starts anew on each pass.
    if (!wait_for(connection_, {window_, PropertyNotify, property, XCB_ATOM_NONE}, options_.wait)) {
      XLOG_DEBUG("the selection's owner stopped sending");
      // It may go on later.
      retire_transfer_property();
      return std::nullopt;
    }
    // Only the remaining room is allowed, so the subtraction cannot go below zero. With a limit of
    // 1000 and 600 bytes collected, a chunk of 500 is too large; with no room left, the empty
    // chunk still gets through.
    Property chunk = read_property(xcb, window_, property, limit - whole.size(), true);
    if (chunk.type == XCB_ATOM_NONE) continue;  // a change from before the transfer
    if (chunk.too_large) {
      XLOG_WARN("abandoned a selection transfer past {} bytes", limit);
      if (!drain_transfer()) retire_transfer_property();
      return std::nullopt;
    }
    // The read has already deleted this last chunk too, which leaves the property free for the
    // next request.
    if (chunk.bytes.empty()) return whole;
    whole.insert(whole.end(), chunk.bytes.begin(), chunk.bytes.end());
  }
}

// Looks at the property before waiting, because the chunk that was too large may still be there
// with its event already used up. One deadline covers the whole drain, unlike the wait per chunk
// in read_transfer.
bool Selections::drain_transfer() {
  xcb_connection_t* xcb = connection_.xcb();
  const auto deadline = Clock::now() + options_.wait;
  while (true) {
    // A chunk not yet taken: only whether it is the empty one matters.
    Reply<xcb_get_property_reply_t> chunk(xcb_get_property_reply(
        xcb, xcb_get_property(xcb, 0, window_, transfer_property_, XCB_GET_PROPERTY_TYPE_ANY, 0, 0), nullptr));
    if (!chunk) return false;
    if (chunk->type != XCB_ATOM_NONE) {
      xcb_delete_property(xcb, window_, transfer_property_);
      // Zero words were asked for, so bytes_after is the full size of the chunk and no data was
      // transferred. Zero here means the closing chunk, and its deletion needs a flush because no
      // further wait will send it.
      if (chunk->bytes_after == 0) {
        connection_.flush();
        return true;
      }
    }
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return false;
    if (!wait_for(connection_, {window_, PropertyNotify, transfer_property_, XCB_ATOM_NONE}, left)) return false;
  }
}

// The counter only goes up, so a name is not used twice by this object: ZUDA_SELECTION_1, then
// ZUDA_SELECTION_2. If the new atom cannot be had, the current property stays in use.
void Selections::retire_transfer_property() {
  const std::string name = fmt::format("ZUDA_SELECTION_{}", ++retired_properties_);
  const std::string_view names[] = {name};
  xstd::Result<std::vector<xcb_atom_t>> fresh = intern_atoms(connection_.xcb(), names);
  if (!fresh) {
    XLOG_WARN("{}", fresh.error().report());
    return;
  }
  transfer_property_ = fresh->front();
}

}  // namespace zuda_x11
