/*
 * Checks an observable list of child entities through both its contents and the events it emits.
 * The fixture subscribes to the list's own entity and turns each event into a short line of text;
 * a test makes its change inside an app update, whose flush delivers the events, and then compares
 * the lines with the paths now in the list. Lookups, in-place updates and the debug text are
 * checked directly on the list, without looking at events.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"
#include "zuda/app/app_manager.h"
#include "zuda/model/vec_entity.h"

namespace zuda::entity {
namespace {

using ::testing::ElementsAre;
using model::VecEntity;
using model::VecEntityEvent;
using ::testing::IsEmpty;

struct Attachment {
  static constexpr std::string_view type_name = "zuda::tests::Attachment";
  std::string path;
};

class VecEntityTest : public ::testing::Test {
 protected:
  using Event = VecEntityEvent<Attachment>;

  // Subscriptions become active with the next flush.
  Subscription subscribe_to_the_list() {
    // Subscribing inside an update gives the flush that makes the subscription active, so it is in
    // force before a test body runs.
    return manager.update_app([&](app::AppManager&) {
      return app.subscribe<Event>(list.entity(), [this](const auto&, const Event& event, app::App& app) {
        events.push_back(describe(event, app));
      });
    });
  }

  // "clear", "add 0 a.png", "remove 1 b.png"
  static std::string describe(const Event& event, const app::App& app) {
    // The event carries the child entity itself, which is why the path of a removed child can
    // still be read here after it has left the list.
    if (const auto* add = std::get_if<Event::Add>(&event.change)) {
      return "add " + std::to_string(add->index) + " " + add->entity.read(app).path;
    }
    if (const auto* remove = std::get_if<Event::Remove>(&event.change)) {
      return "remove " + std::to_string(remove->index) + " " + remove->entity.read(app).path;
    }
    return "clear";
  }

  std::vector<std::string> paths() const {
    std::vector<std::string> result;
    for (const Entity<Attachment>& child : list.entities(app)) result.push_back(child.read(app).path);
    return result;
  }

  // Runs `f` in an update entry (whose flush delivers the events) and
  // returns the events it emitted.
  template <typename F>
  std::vector<std::string> emitted_by(F f) {
    // Drops lines from earlier changes, so the result holds only what `f` caused. Tests also call
    // this just to make a change and ignore the result.
    events.clear();
    manager.update_app([&](app::AppManager&) { f(); });
    return events;
  }

  // Declaration order matters: the app comes from the manager, the list needs the app, and the
  // subscription needs the list and writes to `events`. Being last, the subscription is also
  // destroyed first.
  app::AppManager manager;
  app::App& app = manager.app();
  VecEntity<Attachment> list{app};
  std::vector<std::string> events;
  Subscription subscription = subscribe_to_the_list();
};

TEST_F(VecEntityTest, ReplaceEmitsOneClearThenOneAddPerItemInOrder) {
  emitted_by([&] { list.add_entity_object(Attachment{"old.png"}, app); });
  // A weak handle, so that the test does not itself keep the old child alive and defeat the
  // release check below.
  const AnyWeakEntity old = list.entities(app).front().downgrade();

  EXPECT_THAT(emitted_by([&] { list.replace({{"a.png"}, {"b.png"}, {"c.png"}}, app); }),
              ElementsAre("clear", "add 0 a.png", "add 1 b.png", "add 2 c.png"));
  EXPECT_THAT(paths(), ElementsAre("a.png", "b.png", "c.png"));
  EXPECT_FALSE(old.upgrade().has_value()) << "the replaced child is released";

  // Replacing with nothing emits the clear alone, with no add after it.
  EXPECT_THAT(emitted_by([&] { list.replace({}, app); }), ElementsAre("clear"));
  EXPECT_THAT(paths(), IsEmpty());
}

TEST_F(VecEntityTest, AddsAtEitherEnd) {
  emitted_by([&] { list.replace({{"a.png"}, {"b.png"}}, app); });

  EXPECT_THAT(emitted_by([&] { list.add_entity_object_first(Attachment{"first.png"}, app); }),
              ElementsAre("add 0 first.png"));
  // The list holds three items by now, so the one added at the end gets index 3.
  EXPECT_THAT(emitted_by([&] { list.add_entity_object(Attachment{"last.png"}, app); }),
              ElementsAre("add 3 last.png"));
  EXPECT_THAT(paths(), ElementsAre("first.png", "a.png", "b.png", "last.png"));
}

TEST_F(VecEntityTest, RemovesByIndexAndIgnoresAStaleIndex) {
  emitted_by([&] { list.replace({{"a.png"}, {"b.png"}, {"c.png"}}, app); });

  bool removed = false;
  EXPECT_THAT(emitted_by([&] { removed = list.remove(1, app); }), ElementsAre("remove 1 b.png"));
  EXPECT_TRUE(removed);
  EXPECT_THAT(paths(), ElementsAre("a.png", "c.png"));

  // Two items are left, at 0 and 1, so index 2 is one past the end: the call returns false,
  // changes nothing and emits nothing.
  EXPECT_THAT(emitted_by([&] { removed = list.remove(2, app); }), IsEmpty());
  EXPECT_FALSE(removed);
  EXPECT_THAT(paths(), ElementsAre("a.png", "c.png"));
}

TEST_F(VecEntityTest, AppendsAnExistingEntityAndRemovesEveryMatchInOneUpdate) {
  // Created outside the list, so that its id can be compared with the id of the child the list
  // ends up holding.
  const Entity<Attachment> made = app.new_entity<Attachment>([](Context<Attachment>&) { return Attachment{"x.png"}; });
  emitted_by([&] { list.add_entity_object(Attachment{"a.png"}, app); });
  EXPECT_THAT(emitted_by([&] { list.add_entity(made, app); }), ElementsAre("add 1 x.png"));
  EXPECT_EQ(list.entities(app).back().entity_id(), made.entity_id()) << "the same entity, not a copy";

  // Brings the list to a, x, b, x: two matches with another item between them.
  emitted_by([&] {
    list.add_entity_object(Attachment{"b.png"}, app);
    list.add_entity_object(Attachment{"x.png"}, app);
  });
  std::size_t removed = 0;
  // Each index counts in the list as it stands at that removal. From a, x, b, x the first match
  // goes at 1, leaving a, b, x, where the second, once at 3, is at 2.
  EXPECT_THAT(emitted_by([&] {
                removed = list.remove_where(app, [](const Attachment& item) { return item.path == "x.png"; });
              }),
              ElementsAre("remove 1 x.png", "remove 2 x.png"));
  EXPECT_EQ(removed, 2u);
  EXPECT_THAT(paths(), ElementsAre("a.png", "b.png"));
}

TEST_F(VecEntityTest, ClearingAnEmptyListStillEmitsClear) {
  EXPECT_THAT(emitted_by([&] { list.clear(app); }), ElementsAre("clear"));
}

TEST_F(VecEntityTest, FindsReadsAndUpdatesChildren) {
  list.replace({{"a.png"}, {"b.png"}}, app);
  // Returns a predicate that holds only a view of the path, which is fine for the string literals
  // passed here.
  const auto is = [](std::string_view path) { return [path](const Attachment& a) { return a.path == path; }; };

  const std::optional<Entity<Attachment>> b = list.entity(app, is("b.png"));
  ASSERT_TRUE(b.has_value());
  EXPECT_EQ(*b, list.entities(app)[1]);
  EXPECT_EQ(list.entity(app, is("z.png")), std::nullopt);
  EXPECT_EQ(list.entity_object(app, is("a.png"))->path, "a.png");
  EXPECT_EQ(list.entity_object(app, is("z.png")), nullptr);

  // Collects the ids in the order of the visits, to be compared with the list's order below.
  std::vector<EntityId> updated;
  list.update_entity_objects(app, [&](Attachment& attachment, Context<Attachment>& cx) {
    attachment.path = "/tmp/" + attachment.path;
    updated.push_back(cx.entity_id());
  });
  EXPECT_THAT(paths(), ElementsAre("/tmp/a.png", "/tmp/b.png"));
  EXPECT_EQ(updated, (std::vector<EntityId>{list.entities(app)[0].entity_id(), list.entities(app)[1].entity_id()}));
}

TEST_F(VecEntityTest, AnEmptyListFindsNothingAndUpdatesNothing) {
  EXPECT_THAT(list.entities(app), IsEmpty());
  EXPECT_EQ(list.entity(app, [](const Attachment&) { return true; }), std::nullopt);
  // The callback fails the test if it runs at all.
  list.update_entity_objects(app, [](Attachment&, Context<Attachment>&) { ADD_FAILURE() << "no child to update"; });
}

TEST_F(VecEntityTest, DebugFormShowsOnlyTheListEntity) {
  list.replace({{"a.png"}}, app);
  EXPECT_EQ(list.debug_string(), "VecEntity { entity: " + list.entity().debug_string() + " }");
  EXPECT_THAT(list.debug_string(), ::testing::StartsWith("VecEntity { entity: Entity { entity_id: "));
  EXPECT_THAT(list.debug_string(), ::testing::Not(::testing::HasSubstr("a.png")));
}

}  // namespace
}  // namespace zuda::entity
