#pragma once

// What the rich text skins draw Markdown with: a list that numbers or
// bullets its items by nesting level, and the text styles of strong,
// emphasised and struck-through text, with the settings of inline code and
// links that a skin turns into text styles with its theme.
//
// The rich text walk never calls these; the skin's renderer hooks do (the
// list hook builds a List from the ListTag, the strong hook returns
// strong_text_style(), …).
//
//   list().set_start_ix(3).set_list_type(ListType::Ordered).children(items)
//
// renders a column of ListItems numbered 3, 4, …; each item is a row of its
// marker (at least 1 rem wide, never wrapped) and its content. A bullet
// list's items are numbered from 0 too, which their markers do not show.
// An item may bring a marker of its own (a task's box), which stands in its
// slot instead of the bullet or number, centred on the item's first line.
//
// List and ListItem keep their state in a slot that rendering empties: a
// second render of the same value, or a builder called after it, stops the
// program with "take, backtrace=" or "deref mut, backtrace=".

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "xstd/default_option.h"
#include "zuda/components/div.h"
#include "zuda/element/any_element.h"
#include "zuda/element/parental.h"
#include "zuda/element/state_component.h"
#include "zuda/style/style.h"
#include "zuda/style/text_style.h"
#include "zuda/util/small_vec.h"

namespace headless::typography {

// ---- Lists ---------------------------------------------------------------------

// Only Unordered changes the marker; every other value numbers the items.
enum class ListType : std::uint8_t { Ordered = 0, Unordered = 2 };

// A marker of a child's own, for the child at `position` of its list.
struct OwnListMarker {
  std::size_t position = 0;
  zuda::element::AnyElement marker;
};

struct ListState {
  std::optional<std::uint64_t> start_ix;  // an ordered list's first number
  zuda::util::SmallVec<zuda::element::AnyElement, 2> children;
  std::vector<OwnListMarker> own_markers;  // by position, for the few children that bring one
  zuda::style::StyleRefinement style;
  std::size_t list_level = 0;  // 0 for an outermost list
  ListType list_type = ListType::Unordered;
};

struct ListItemState {
  zuda::util::SmallVec<zuda::element::AnyElement, 2> children;
  zuda::style::StyleRefinement style;
  std::uint64_t ix = 0;  // the item's number
  std::size_t list_level = 0;
  ListType list_type = ListType::Unordered;
  // The width of the marker slot, in rems: the same for every item of a
  // list (marker_slot_rems), so their text starts at one place.
  float marker_slot_rems = 1.0f;
  // A marker of the item's own (a task's box) in place of the bullet or number.
  std::optional<zuda::element::AnyElement> own_marker;

  // The marker slot, at least `marker_slot_rems` wide: the item's own
  // marker, which it gives up, centred on a first line of the window's text
  // style; else the bullet of the item's level or its number and a full
  // stop, its text never wrapped.
  zuda::components::Div marker(const zuda::window::Window& window);
};

// The width of every marker slot of `list`, in rems: 1, wider when its
// widest number has three characters or more, or when a child brings a
// marker of its own (a box as large as the text, with room after it), so
// no marker touches its item's text.
float marker_slot_rems(const ListState& list);

// The number of a list's item `position` (0 for its first child): counted
// from `start_ix`, or from 0 without one.
std::uint64_t list_item_ix(const ListState& list, std::size_t position);

// The bullet of a list level: "▪", "•", "◦", "‣", "⁃", then "▪" again.
std::string_view bullet_of_level(std::size_t list_level);
// The marker's text: the bullet, or the number and ".".
std::string marker_text(const ListItemState& item);

// The builders of everything that holds a list state; Self gives
// `ListState& state_mut()`.
template <typename Self>
class ListLike {
 public:
  Self set_start_ix(std::optional<std::uint64_t> start_ix) && {
    self().state_mut().start_ix = start_ix;
    return std::move(self());
  }
  Self set_list_level(std::size_t list_level) && {
    self().state_mut().list_level = list_level;
    return std::move(self());
  }
  Self set_list_type(ListType list_type) && {
    self().state_mut().list_type = list_type;
    return std::move(self());
  }
  Self set_style(zuda::style::StyleRefinement style) && {
    self().state_mut().style = std::move(style);
    return std::move(self());
  }
  // In place: the child appended next shows `marker` in its slot instead of
  // the list's bullet or number (the walk knows a task only once its item
  // is open, before the item joins the list).
  Self& mark_next_child_(zuda::element::AnyElement marker) {
    ListState& state = self().state_mut();
    const std::size_t position = state.children.size();
    if (!state.own_markers.empty() && state.own_markers.back().position == position) {
      state.own_markers.back().marker = std::move(marker);
    } else {
      state.own_markers.push_back({position, std::move(marker)});
    }
    return self();
  }

 private:
  Self& self() { return static_cast<Self&>(*this); }
};

template <typename Self>
class ListItemLike {
 public:
  Self set_ix(std::uint64_t ix) && {
    self().state_mut().ix = ix;
    return std::move(self());
  }
  Self set_list_type(ListType list_type) && {
    self().state_mut().list_type = list_type;
    return std::move(self());
  }
  Self set_list_level(std::size_t list_level) && {
    self().state_mut().list_level = list_level;
    return std::move(self());
  }

 private:
  Self& self() { return static_cast<Self&>(*this); }
};

// One item of a List: a row of its marker and its content.
class ListItem : public zuda::element::StateComponent<ListItem>,
                 public zuda::element::Parental<ListItem>,
                 public ListItemLike<ListItem> {
 public:
  static constexpr std::string_view type_name = "headless::typography::list::ListItem";

  ListItem() = default;
  explicit ListItem(ListItemState state) : state_(std::move(state)) {}

  ListItemState& state_mut() { return *state_; }
  const ListItemState& state() const { return *state_; }

  template <typename Children>
  void extend(Children&& children) {
    zuda::element::append_children(state_->children, std::forward<Children>(children));
  }

  // Takes the state out: a flex row growing to fill, its style refined by
  // `style`, the marker first.
  zuda::components::Div render(zuda::window::Window& window, zuda::app::App& app);

 private:
  xstd::DefaultOption<ListItemState> state_;
};

// A column of ListItems, one per child, numbered from `start_ix` (0 without).
class List : public zuda::element::StateComponent<List>,
             public zuda::element::Parental<List>,
             public ListLike<List> {
 public:
  static constexpr std::string_view type_name = "headless::typography::list::List";

  ListState& state_mut() { return *state_; }
  const ListState& state() const { return *state_; }

  template <typename Children>
  void extend(Children&& children) {
    zuda::element::append_children(state_->children, std::forward<Children>(children));
  }

  // Takes the state out: a flex column, items at the start, its style
  // refined by `style`, each child inside a full-width ListItem.
  zuda::components::Div render(zuda::window::Window& window, zuda::app::App& app);

 private:
  xstd::DefaultOption<ListState> state_;
};

inline List list() { return List(); }

// ---- Inline typography ---------------------------------------------------------------

// Font weight 700.
zuda::style::TextStyleRefinement strong_text_style();
// Italic.
zuda::style::TextStyleRefinement emphasis_text_style();
// A 1 px line through the text in the text's own colour.
zuda::style::TextStyleRefinement strikethrough_text_style();

// What an inline code span asks of the skin's code typography.
struct CodeStateTextStyle {
  std::uint8_t code_variant = 0;
  std::uint8_t color_variant = 0;
  std::uint8_t color = 0;

  CodeStateTextStyle set_code_variant(std::uint8_t variant) && {
    code_variant = variant;
    return *this;
  }

  friend bool operator==(const CodeStateTextStyle&, const CodeStateTextStyle&) = default;
};

// What a link asks of the skin's link typography (its colour and underline).
struct LinkState {
  std::uint8_t color_variant = 2;
  std::optional<std::uint8_t> color;

  static LinkState new_() { return {}; }
  LinkState set_color_variant(std::uint8_t variant) && {
    color_variant = variant;
    return *this;
  }

  friend bool operator==(const LinkState&, const LinkState&) = default;
};

}  // namespace headless::typography
