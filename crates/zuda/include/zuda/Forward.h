#pragma once

// Forward declarations of the framework's central types, for headers that only
// name them, and the short names the rest of the program uses.

namespace zuda {

namespace app {
class App;         // the application object: entities, effects, globals
class AppManager;  // owns the App; the update entry that flushes
struct Effect;     // one entry of the effect queue
class WeakApp;     // the way back into the application for tasks and callbacks
class AppRunner;   // starts the program: logger, manager, platform loop
class WindowManager;  // the open windows by WindowId
}  // namespace app

namespace entity {
struct EntityId;       // versioned key of an entity
class AnyEntity;       // strong type-erased handle
class AnyWeakEntity;   // weak type-erased handle
template <typename T>
class Entity;          // strong handle of an entity whose state is a T
template <typename T>
class WeakEntity;      // weak handle of an entity whose state is a T
template <typename T>
class Context;         // what an entity's own update code receives
class EntityManager;   // the entity store
class EntityCounter;   // the reference counts shared with handles
}  // namespace entity

namespace element {
class ElementId;        // the identity an element may give itself
class UniqueElementId;  // the ids from the window root down to an element
class AnyElement;       // a type-erased element held in the frame arena
class AnyView;          // an entity that renders, its type erased
}  // namespace element

namespace window {
class Window;          // one open window; every render and element phase receives it
class PaintContext;    // the part of a window that lays out and paints
class WindowBuilder;   // options and root-view constructor of a window to open
}  // namespace window

namespace windowing {
struct WindowId;         // versioned slot of a window
struct AnyWindowHandle;  // a WindowId with its root view's type
}  // namespace windowing

namespace layout {
struct LayoutId;      // a node of a window's layout engine, valid until its next clear
class LayoutEngine;   // a window's bridge to the layout engine
}  // namespace layout

namespace platform {
class Platform;        // the door to the operating system
class PlatformWindow;  // a native window, driven by its Window
class PlatformDisplay; // a display and its bounds
class PlatformAtlas;   // the sprite atlas a window paints glyphs, icons and images from
class PlatformTextSystem;  // fonts, glyph rasters and the layout of one line of text
class Renderer;        // turns a window's scenes into pixels
}  // namespace platform

namespace line {
struct Line;               // one hard line shaped into glyph runs on an unwrapped row
struct LineBoxState;       // a hard line's shaped and wrapped state, shared with the cache
struct LineBox;            // one hard line of a laid-out text: style runs and shared state
class LineBoxStateCache;   // the two-frame cache of shaped and wrapped lines
}  // namespace line

namespace scene {
class Scene;           // the display list of one window frame
class BatchIterator;   // the renderer's walk over a finished scene, run by run
struct AtlasTile;      // where a sprite's bitmap lies in the atlas
}  // namespace scene

namespace style {
struct Style;                // an element's resolved style
class StyleRefinement;       // the partial style that builders and skins accumulate
struct TextStyle;            // how a run of text looks, resolved
struct TextStyleRefinement;  // the partial text style an element pushes for its subtree
}  // namespace style

namespace text_system {
struct LineRun;            // a styled stretch of text with its font resolved
class TextShaper;          // a text block into line boxes, through the line cache
class TextSystem;          // the font registry: font ids with fallbacks, metrics, raster bounds
}  // namespace text_system

namespace subscription {
class Subscription;    // ends a registration when destroyed
template <typename Key, typename Callback>
class SubscriberSet;   // the container behind every observer set
}  // namespace subscription

namespace util {
class AnyBox;          // an owned value of any type that knows its type
template <typename T>
class BorrowCell;      // run-time checked borrows, single thread
}  // namespace util

using app::App;
using app::AppManager;
using app::WeakApp;
using element::AnyElement;
using element::AnyView;
using element::ElementId;
using entity::AnyEntity;
using entity::AnyWeakEntity;
using entity::Context;
using entity::Entity;
using entity::EntityId;
using entity::WeakEntity;
using subscription::Subscription;
using window::Window;
using windowing::AnyWindowHandle;

}  // namespace zuda
