/*
 * Compiles the text predicates of a tree-sitter query into checks grouped by pattern, then runs
 * them against single matches. compile walks the flat step list of each pattern, copying strings
 * and building regular expressions, with Lua patterns translated first. satisfied uses the match's
 * pattern index to find its checks and stops at the first that fails. The compiled object holds
 * capture indices, which have meaning only for the query it was compiled from, so matches must
 * come from that same query.
 */
#include "query_predicates.h"

#include <algorithm>
#include <optional>

#include <fmt/core.h>

namespace syntax::detail {

namespace {

// The text of a node, gathered from the rope's chunks.
std::string node_text(const TSNode& node, const ropex::RopexProvider& text) {
  // The rope may hold a node's bytes in several chunks, so they are joined before comparing; a
  // word split over two chunks would otherwise never equal its string.
  std::string gathered;
  auto pieces = text.text(ts_node_start_byte(node), ts_node_end_byte(node));
  while (const auto piece = pieces.next()) gathered.append(reinterpret_cast<const char*>(piece->data()), piece->size());
  return gathered;
}

std::optional<TSNode> first_node(const TSQueryMatch& match, std::uint32_t capture) {
  for (std::uint16_t i = 0; i < match.capture_count; ++i) {
    if (match.captures[i].index == capture) return match.captures[i].node;
  }
  return std::nullopt;
}

// Whether `holds` is true of the text of every node `capture` took.
template <typename F>
bool every_node(const TSQueryMatch& match, std::uint32_t capture, const ropex::RopexProvider& text, F holds) {
  // One capture index can occur several times in a match, so the loop doesn't stop at the first
  // node that passes; with no occurrence it falls through to true.
  for (std::uint16_t i = 0; i < match.capture_count; ++i) {
    if (match.captures[i].index == capture && !holds(node_text(match.captures[i].node, text))) return false;
  }
  return true;
}

std::string_view string_value(const TSQuery& query, std::uint32_t id) {
  std::uint32_t length = 0;
  const char* value = ts_query_string_value_for_id(&query, id, &length);
  // The view points into memory the query owns, so what outlives compile is copied into a
  // std::string.
  return {value, length};
}

}  // namespace

xstd::Result<QueryPredicates> QueryPredicates::compile(const TSQuery& query) {
  QueryPredicates compiled;
  const std::uint32_t pattern_count = ts_query_pattern_count(&query);
  compiled.by_pattern_.resize(pattern_count);
  for (std::uint32_t pattern = 0; pattern < pattern_count; ++pattern) {
    std::uint32_t step_count = 0;
    const TSQueryPredicateStep* steps = ts_query_predicates_for_pattern(&query, pattern, &step_count);
    for (std::uint32_t first = 0; first < step_count;) {
      // Each predicate is a run of steps closed by a Done step. For (#eq? @a "x") the steps are
      // the string "eq?", the capture, the string "x" and Done: first is 0, done is 3, and args
      // covers the two steps between.
      std::uint32_t done = first;
      while (done < step_count && steps[done].type != TSQueryPredicateStepTypeDone) ++done;
      const std::span<const TSQueryPredicateStep> args(steps + first + 1, done - first - 1);
      const std::string_view op = string_value(query, steps[first].value_id);
      // Moved on before the continue below, so that a skipped operator can't stall the loop.
      first = done + 1;

      const auto fail = [&](std::string_view why) {
        return xstd::fail(fmt::format("predicate \"#{}\" of pattern {}: {}", op, pattern, why));
      };
      const bool negated = op.starts_with("not-");
      const std::string_view base = negated ? op.substr(4) : op;
      if (base != "eq?" && base != "match?" && base != "lua-match?" && base != "any-of?") continue;  // properties hold
      if (args.empty() || args[0].type != TSQueryPredicateStepTypeCapture) return fail("the first argument must be a capture");
      const std::uint32_t capture = args[0].value_id;

      if (base == "eq?") {
        if (args.size() != 2) return fail("takes two arguments");
        Equals equals{capture, std::string(string_value(query, args[1].value_id)), negated};
        if (args[1].type == TSQueryPredicateStepTypeCapture) equals.other = args[1].value_id;
        compiled.by_pattern_[pattern].emplace_back(std::move(equals));
      } else if (base == "any-of?") {
        AnyOf any_of{capture, {}, negated};
        for (const auto& arg : args.subspan(1)) {
          if (arg.type != TSQueryPredicateStepTypeString) return fail("takes strings after the capture");
          any_of.values.emplace_back(string_value(query, arg.value_id));
        }
        compiled.by_pattern_[pattern].emplace_back(std::move(any_of));
      } else {
        if (args.size() != 2 || args[1].type != TSQueryPredicateStepTypeString) return fail("takes a capture and a string");
        const std::string_view source = string_value(query, args[1].value_id);
        auto regex = xregex::Regex::compile(base == "lua-match?" ? regex_from_lua_pattern(source) : std::string(source));
        // A regular expression that doesn't compile fails the whole query, with the operator and
        // pattern number added to the error.
        if (!regex) return std::unexpected(std::move(regex.error()).context(fmt::format("predicate \"#{}\" of pattern {}", op, pattern)));
        compiled.by_pattern_[pattern].emplace_back(Matches{capture, std::move(*regex), negated});
      }
    }
  }
  return compiled;
}

bool QueryPredicates::satisfied(const TSQueryMatch& match, const ropex::RopexProvider& text) const {
  if (match.pattern_index >= by_pattern_.size()) return true;
  for (const Predicate& predicate : by_pattern_[match.pattern_index]) {
    const bool holds = std::visit(
        [&](const auto& p) {
          using P = std::decay_t<decltype(p)>;
          if constexpr (std::is_same_v<P, Equals>) {
            if (const auto* other = std::get_if<std::uint32_t>(&p.other)) {
              const auto left = first_node(match, p.capture);
              const auto right = first_node(match, *other);
              // Two captures are compared by the first node of each, and a side that took no node
              // lets the predicate pass, negated or not.
              if (!left || !right) return true;
              return (node_text(*left, text) == node_text(*right, text)) != p.negated;
            }
            const auto& value = std::get<std::string>(p.other);
            // Negation applies to each node's test, so #not-eq? needs all of the nodes to differ,
            // not just one.
            return every_node(match, p.capture, text, [&](const std::string& t) { return (t == value) != p.negated; });
          } else if constexpr (std::is_same_v<P, Matches>) {
            return every_node(match, p.capture, text,
                              [&](const std::string& t) { return p.regex.find(t).has_value() != p.negated; });
          } else {
            return every_node(match, p.capture, text, [&](const std::string& t) {
              return (std::ranges::find(p.values, t) != p.values.end()) != p.negated;
            });
          }
        },
        predicate);
    if (!holds) return false;
  }
  return true;
}

std::string regex_from_lua_pattern(std::string_view pattern) {
  std::string regex;
  bool in_set = false;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    if (c == '%' && i + 1 < pattern.size()) {
      const char escaped = pattern[++i];
      std::string_view posix;
      // Setting bit 0x20 folds the letter's case, so %d and %D pick the same class name; the case
      // is read again below to choose the "^" of the complement.
      switch (escaped | 0x20) {
        case 'a': posix = "alpha"; break;
        case 'c': posix = "cntrl"; break;
        case 'd': posix = "digit"; break;
        case 'g': posix = "graph"; break;
        case 'l': posix = "lower"; break;
        case 'p': posix = "punct"; break;
        case 's': posix = "space"; break;
        case 'u': posix = "upper"; break;
        case 'w': posix = "alnum"; break;
        case 'x': posix = "xdigit"; break;
        default: break;
      }
      const bool is_class = !posix.empty() && ((escaped >= 'a' && escaped <= 'z') || (escaped >= 'A' && escaped <= 'Z'));
      if (is_class) {
        // A POSIX class is valid only inside brackets, so outside a set it gets its own: "%d"
        // becomes "[[:digit:]]", while "[%w_]" becomes "[[:alnum:]_]".
        const std::string inner = fmt::format("[:{}{}:]", escaped >= 'a' ? "" : "^", posix);
        regex += in_set ? inner : "[" + inner + "]";
      } else {
        regex += '\\';
        regex += escaped;
      }
    } else if (in_set) {
      // Inside a set "-" keeps its range meaning and is copied as it is, while a backslash, plain
      // in Lua, is doubled.
      if (c == ']') in_set = false;
      if (c == '\\') regex += '\\';
      regex += c;
    } else if (c == '[') {
      in_set = true;
      regex += c;
      if (i + 1 < pattern.size() && pattern[i + 1] == '^') regex += pattern[++i];
      if (i + 1 < pattern.size() && pattern[i + 1] == ']') regex += "\\]", ++i;  // a leading "]" is literal
    } else if (c == '-') {
      regex += "*?";
    } else if (c == '\\' || c == '{' || c == '}' || c == '|') {
      regex += '\\';
      regex += c;
    } else {
      regex += c;
    }
  }
  return regex;
}

}  // namespace syntax::detail
