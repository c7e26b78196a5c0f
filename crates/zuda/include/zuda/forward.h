#pragma once

// Forward declarations of the framework's central types, for headers that only
// name them, and the short names the rest of the program uses.

namespace zuda {

namespace app {
class App;         // the application object: entities, effects, globals
class AppManager;  // owns the App; the update entry that flushes
struct Effect;     // one entry of the effect queue
class WeakApp;     // the way back into the application for tasks and callbacks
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
}  // namespace element

namespace window {
class Window;          // the window being drawn; every element phase receives it
}  // namespace window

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
using element::ElementId;
using entity::AnyEntity;
using entity::AnyWeakEntity;
using entity::Context;
using entity::Entity;
using entity::EntityId;
using entity::WeakEntity;
using subscription::Subscription;

}  // namespace zuda
