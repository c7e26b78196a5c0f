#pragma once

// Forward declarations of headless's types, for headers that only name them.

namespace headless::rich_text {

struct RichTextIx;            // a position in the Markdown source and in the text shown
struct RichTextRange;         // a stretch between two such positions
enum class RichTextRangeBound;
struct RichTextTag;           // the start of a block or embedded object
struct RichTextTagEnd;        // its end
struct RichTextSpan;          // the start of an inline span, or a whole code span
struct RichTextSpanEnd;       // the end of an inline span
struct RichTextMarkup;        // one element of a document's flat markup list
struct RichTextSpanLayout;    // one laid-out span and the part of the document it shows
class IncrementalConverter;   // the markups of a growing Markdown text, append by append
class RichTextLayout;         // the position index of a laid-out document

}  // namespace headless::rich_text

namespace headless::text_input {

struct TextInputState;        // what one editable text keeps, shared by its entity, wrapper and element
struct TextFieldHistoryItem;  // one replacement, as undo takes it back
struct TextInputEvent;        // changed, focused, blurred
template <typename Self>
class TextInputLike;          // the behaviour every text input shares
class TextInput;              // the entity of one input: answers the input method
class TextInputElement;       // the leaf that lays out and draws an input's text

}  // namespace headless::text_input

namespace headless::popper {

struct PopperAnchor;          // where floating content goes: trigger, point, centre or edge
struct PopperRootState;       // a popper root's configured anchor and disabled flag
template <typename C>
class PopperRoot;             // hosts a trigger and opens floating content from it
class PopperBackdrop;         // the full-window box under an open content
class PopperElements;         // the global that restyles every backdrop
template <typename T, typename State>
class ListEntry;              // an item, free element or separator of a select list or menu

}  // namespace headless::popper

namespace headless::tooltip {

class Tooltip;                // a tooltip's content inside the shared chrome
class TooltipElements;        // the global that builds the chrome

}  // namespace headless::tooltip

namespace headless::dialog {

struct DialogContentState;    // what a dialog keeps, shared by its entity, skin and application
class DialogContent;          // a modal panel centred over a dimmed backdrop

}  // namespace headless::dialog

namespace headless::drawer {

struct DrawerContentState;    // what a drawer keeps
class DrawerContent;          // a modal panel along one edge of the window

}  // namespace headless::drawer

namespace headless::select {

struct SelectItemState;       // what one row of a select list keeps
class SelectItem;             // one row of a select list
template <typename T>
struct SelectContentState;    // what a select list keeps, shared by its entity, skin and application
template <typename T>
class SelectContent;          // the floating list of a select control

}  // namespace headless::select

namespace headless::menu {

struct MenuItemState;         // what one row of a menu keeps
class MenuItem;               // one row of a menu
template <typename T>
struct MenuContentState;      // what a menu keeps
template <typename T>
class MenuContent;            // the floating list of a drop-down or context menu

}  // namespace headless::menu
