#include "xlog/testing/resident_peak.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <string>
#include <string_view>

#include "xlog/fatal.h"

namespace xlog::testing {
namespace {

// A "Name:   1234 kB" line of /proc/self/status, in bytes.
std::size_t status_bytes(std::string_view name) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    std::string_view rest = line;
    if (!rest.starts_with(name) || rest.substr(name.size()).front() != ':') continue;
    rest.remove_prefix(name.size() + 1);
    rest.remove_prefix(std::min(rest.find_first_not_of(" \t"), rest.size()));
    std::size_t kibibytes = 0;
    if (std::from_chars(rest.data(), rest.data() + rest.size(), kibibytes).ec != std::errc{}) break;
    return kibibytes * 1024;
  }
  xlog::fatal("/proc/self/status holds no readable " + std::string(name));
}

}  // namespace

ResidentPeak::ResidentPeak() {
  // "5" resets the high-water mark (Linux 4.0 on). Where that is refused the
  // mark since the start of the process is read instead, which only errs
  // towards a larger figure.
  std::ofstream("/proc/self/clear_refs") << "5";
  start_ = status_bytes("VmRSS");
}

std::size_t ResidentPeak::growth() const {
  const std::size_t peak = status_bytes("VmHWM");
  return peak > start_ ? peak - start_ : 0;
}

}  // namespace xlog::testing
