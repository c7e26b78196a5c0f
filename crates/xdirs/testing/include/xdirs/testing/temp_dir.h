#pragma once

// A fresh folder for one test, removed with everything in it when the object
// goes away:
//
//   xdirs::testing::TempDir temp;
//   ::setenv("HOME", (temp.path() / "home").c_str(), 1);

#include <filesystem>

namespace xdirs::testing {

class TempDir {
 public:
  // Creates a new folder below the system's temporary folder; stops the
  // program when it cannot.
  TempDir();
  ~TempDir();
  TempDir(TempDir&& other) noexcept;
  TempDir& operator=(TempDir&& other) noexcept;

  const std::filesystem::path& path() const { return path_; }

 private:
  void remove();

  std::filesystem::path path_;
};

}  // namespace xdirs::testing
