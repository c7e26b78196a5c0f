/*
 * Stands in for JSON values of a type the program doesn't know, keeping only the type's name. The
 * codec's read finds the name and passes it to note_unknown_type, which logs each remembered type
 * once, using a set shared by all threads under a mutex.
 */
#include "ai/provider/unknown_type.h"

#include <cstddef>
#include <functional>
#include <mutex>
#include <set>

#include "xlog/xlog.h"
#include "xstd/truncate.h"

namespace ai::provider {
namespace {

constexpr std::string_view kUnknownTypeLogTarget = "ai::provider::xresponse::response_stream";
// A service that invents types without end must not grow the memory of them
// without end: past this many, new types go unlogged.
constexpr std::size_t kRememberedTypes = 256;

}  // namespace

void note_unknown_type(std::string_view type) {
  // With debug logging off nothing is remembered, so a type met now can still be logged once the
  // level is turned on.
  if (!xlog::enabled(xlog::Level::Debug, kUnknownTypeLogTarget)) return;
  static std::mutex mutex;
  static std::set<std::string, std::less<>> met;
  {
    const std::scoped_lock lock(mutex);
    // Lookup and insertion share one lock, so two threads that meet the same type at once log it
    // only once. The log call below runs outside the lock.
    if (met.size() >= kRememberedTypes || met.contains(type)) return;
    met.emplace(type);
  }
  XLOG_DEBUG_T(kUnknownTypeLogTarget, "skip_unknown_type, type={}", xstd::log_preview(type));
}

void debug_form(std::string& out, std::type_identity<UnknownType>, const UnknownType& unknown) {
  out += "UnknownType { type: ";
  out += xstd::debug_quoted(unknown.type.view());
  out += " }";
}

}  // namespace ai::provider

namespace xstd::json {

Status Codec<ai::provider::UnknownType>::read(Node node, ai::provider::UnknownType& out) {
  // In an array the first element is taken as the type: ["ping", 1] gives "ping".
  if (node.is_array() && node.size() > 0) {
    const Node tag = *node.elements().begin();
    if (tag.is_string()) out.type = xstd::SharedString(tag.string());
  } else if (node.is_object()) {
    for (const Member member : node.members()) {
      // The loop runs to the end, so of several text members named "type" the last one counts.
      if (member.name() == "type" && member.value().is_string()) out.type = xstd::SharedString(member.value().string());
    }
  }
  // A value without a readable type is noted as well and the read still succeeds, so an unknown
  // value doesn't fail what contains it.
  ai::provider::note_unknown_type(out.type.view());
  return {};
}

void Codec<ai::provider::UnknownType>::write(Writer& writer, const ai::provider::UnknownType& unknown) {
  writer.begin_object();
  writer.key("type");
  writer.string(unknown.type.view());
  writer.end_object();
}

}  // namespace xstd::json
