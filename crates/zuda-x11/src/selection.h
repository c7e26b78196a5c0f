#pragma once

// Selections: this process's side of X11 selections, served from a window of
// its own (unmapped, input-only) on the platform's connection.
//
// The clipboard (CLIPBOARD) as its owner: write_clipboard takes the
// selection with the item's byte form (zuda/clipboard/pasteboard.h) kept in
// memory, and answers other programs' requests:
//   TARGETS                                   - TARGETS and every target below
//   UTF8_STRING, text/plain;charset=utf-8     - the text's UTF-8 bytes
//   STRING                                    - the text in Latin-1, "?" for
//                                               characters Latin-1 lacks
//   ruz-text-hash, ruz-metadata, image/...    - the bytes stored under that type
// Anything else is refused. Data larger than a chunk (at most 256 KiB, less
// when the server takes smaller requests) goes in INCR chunks, each written
// once the requestor has deleted the one before; a requestor that takes no
// chunk for the bounded wait is dropped (checked whenever an event arrives).
// When another program takes the selection, the contents are dropped.
// PRIMARY (what was selected last, pasted with the middle button) is served
// and read the same way, with contents of its own (write_primary,
// read_primary).
//
// As a reader: read_clipboard answers from memory while this process owns
// the selection (so two windows of the application share metadata without a
// round trip); otherwise it asks the owner with ConvertSelection, for
// targets the owner lists in its TARGETS only. Each request waits at most
// the bounded wait for the owner's answer (and for each INCR chunk),
// handling only its own events meanwhile: every other event stays queued in
// Xlib, in order, for the next drain of the connection. A transfer larger
// than the caller's limit is abandoned and reads as none, so an endless INCR
// stream cannot exhaust memory; the rest of an abandoned INCR transfer is
// drained unread (its chunks deleted until the empty one, for at most the
// bounded wait), so its owner finishes and can answer the next request. The
// answer's property (on this process's window) is used again only when no
// owner can still write to it: after a request its owner did not answer, a
// transfer it stopped, or a drain that did not end, the next request uses a
// fresh one.
//
// Threads: the main thread only. A read blocks the main loop for at most the
// bounded wait per step.

#include <xcb/xcb.h>

#include <chrono>
#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "x_connection.h"
#include "xstd/error.h"
#include "zuda/clipboard/clipboard_item.h"
#include "zuda/clipboard/pasteboard.h"

namespace zuda_x11 {

// The atoms of selections and drag and drop, and the pasteboard's types.
struct SelectionAtoms {
  xcb_atom_t clipboard = XCB_ATOM_NONE;
  xcb_atom_t targets = XCB_ATOM_NONE;
  xcb_atom_t incr = XCB_ATOM_NONE;
  xcb_atom_t utf8_string = XCB_ATOM_NONE;
  xcb_atom_t text_plain_utf8 = XCB_ATOM_NONE;
  // Where answers are delivered to this process's window, at first.
  xcb_atom_t transfer = XCB_ATOM_NONE;
  xcb_atom_t xdnd_aware = XCB_ATOM_NONE;
  xcb_atom_t xdnd_enter = XCB_ATOM_NONE;
  xcb_atom_t xdnd_position = XCB_ATOM_NONE;
  xcb_atom_t xdnd_status = XCB_ATOM_NONE;
  xcb_atom_t xdnd_leave = XCB_ATOM_NONE;
  xcb_atom_t xdnd_drop = XCB_ATOM_NONE;
  xcb_atom_t xdnd_finished = XCB_ATOM_NONE;
  xcb_atom_t xdnd_action_copy = XCB_ATOM_NONE;
  xcb_atom_t xdnd_selection = XCB_ATOM_NONE;
  xcb_atom_t xdnd_type_list = XCB_ATOM_NONE;
  xcb_atom_t text_uri_list = XCB_ATOM_NONE;
  // Each pasteboard type but the text (which has three targets) by name.
  std::map<std::string, xcb_atom_t, std::less<>> types;

  static xstd::Result<SelectionAtoms> intern(xcb_connection_t* connection);
  // The pasteboard type `atom` stands for, if any.
  std::optional<std::string_view> type_of(xcb_atom_t atom) const;
};

class Selections {
 public:
  struct Options {
    // How long a request waits for the owner's answer, or for the next INCR
    // chunk; and how long an owner waits for a requestor to take one.
    std::chrono::milliseconds wait{2000};
  };

  static xstd::Result<std::unique_ptr<Selections>> open(XConnection& connection, Options options);
  ~Selections();
  Selections(const Selections&) = delete;
  Selections& operator=(const Selections&) = delete;

  xcb_window_t window() const { return window_; }
  const SelectionAtoms& atoms() const { return atoms_; }

  // Handles the event when it belongs to the selections (true).
  bool handle(_XEvent& event);

  void write_clipboard(const zuda::clipboard::ClipboardItem& item) { write(atoms_.clipboard, item); }
  std::optional<zuda::clipboard::ClipboardItem> read_clipboard() { return read(atoms_.clipboard); }
  void write_primary(const zuda::clipboard::ClipboardItem& item) { write(XCB_ATOM_PRIMARY, item); }
  std::optional<zuda::clipboard::ClipboardItem> read_primary() { return read(XCB_ATOM_PRIMARY); }

  // The targets the owner of `selection` offers; none when nobody owns it,
  // or its owner refuses or does not answer.
  std::optional<std::vector<xcb_atom_t>> targets(xcb_atom_t selection, xcb_timestamp_t time);
  // The owner's data for `target`; none when refused, unanswered, or larger
  // than `limit` bytes.
  std::optional<zuda::clipboard::Bytes> convert(xcb_atom_t selection, xcb_atom_t target, xcb_timestamp_t time,
                                                std::size_t limit);

  struct Private {};
  Selections(Private, XConnection& connection, SelectionAtoms atoms, xcb_window_t window, Options options);

 private:
  struct Outgoing;
  struct Request {
    xcb_window_t requestor;
    xcb_atom_t selection;
    xcb_atom_t target;
    xcb_atom_t property;
    xcb_timestamp_t time;
  };
  void write(xcb_atom_t selection, const zuda::clipboard::ClipboardItem& item);
  std::optional<zuda::clipboard::ClipboardItem> read(xcb_atom_t selection);
  void answer(const Request& request);
  // The bytes of `target` from `owned`, and the type they go as.
  std::optional<std::pair<std::shared_ptr<const zuda::clipboard::Bytes>, xcb_atom_t>> owned_data(
      const std::shared_ptr<const zuda::clipboard::PasteboardContents>& owned, xcb_atom_t target) const;
  void property_deleted(xcb_window_t window, xcb_atom_t property);
  void drop_stalled_transfers();
  // The answer delivered to the transfer property, read to its end (INCR
  // included); none past `limit` bytes or when the owner stops answering.
  std::optional<zuda::clipboard::Bytes> read_transfer(std::size_t limit);
  // Takes the rest of an abandoned INCR transfer unread; false when its
  // owner does not end it within the bounded wait.
  bool drain_transfer();
  // An owner may still write to the transfer property: later answers go to
  // a fresh one.
  void retire_transfer_property();

  XConnection& connection_;
  SelectionAtoms atoms_;
  xcb_window_t window_;
  Options options_;
  std::size_t chunk_size_;
  // What this process offers for each selection (CLIPBOARD, PRIMARY) it owns.
  std::map<xcb_atom_t, std::shared_ptr<const zuda::clipboard::PasteboardContents>> owned_;
  // INCR transfers to other programs, oldest first.
  std::vector<Outgoing> outgoing_;
  // Where the next answer is delivered.
  xcb_atom_t transfer_property_;
  int retired_properties_ = 0;
};

}  // namespace zuda_x11
