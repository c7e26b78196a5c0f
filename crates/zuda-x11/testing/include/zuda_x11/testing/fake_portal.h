#pragma once

// FakePortal: a desktop portal for the tests, on the session bus the test
// runs on (a private one: the crate's tests run through
// testing/private-session-bus). It owns org.freedesktop.portal.Desktop and
// serves, from a thread of its own:
//   - FileChooser: OpenFile and SaveFile record the call and answer through
//     a request object with the next scripted answer (cancelled when none
//     is left), after the method's reply or, when the answer says so,
//     before it;
//   - Settings: Read of org.freedesktop.appearance color-scheme, and
//     SettingChanged when the test changes it.
//
//   testing::FakePortal portal;
//   portal.answer_next({.uris = {"file:///tmp/a%20b"}});
//   ... the code under test opens a dialog ...
//   portal.calls()[0].options.at("multiple") == "true"
//
// The constructor returns once the name is owned; it stops the program when
// there is no session bus or the name is taken.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zuda_x11::testing {

class FakePortal {
 public:
  struct Answer {
    std::uint32_t response = 0;  // 0 chosen, 1 cancelled, 2 ended otherwise
    std::vector<std::string> uris;
    bool before_reply = false;   // the Response signal before the method's reply
  };
  // A FileChooser call as it arrived.
  struct Call {
    std::string method;  // "OpenFile" or "SaveFile"
    std::string parent_window;
    // Each option in GVariant's text form: "true", "'Attach'", "b'/tmp'".
    std::map<std::string, std::string> options;
  };

  // `color_scheme`: the appearance setting; none: Settings has no such key.
  explicit FakePortal(std::optional<std::uint32_t> color_scheme = std::nullopt);
  ~FakePortal();
  FakePortal(const FakePortal&) = delete;
  FakePortal& operator=(const FakePortal&) = delete;

  void answer_next(Answer answer);
  std::vector<Call> calls() const;
  // Changes the setting and emits SettingChanged.
  void set_color_scheme(std::uint32_t color_scheme);

 private:
  struct Service;
  std::shared_ptr<Service> service_;
};

}  // namespace zuda_x11::testing
