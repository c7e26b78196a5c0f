#pragma once

// What the user reads when the connection under a provider's reply fails:
// one wording per cause, the same for every provider, named by the display
// name the program shows; the technical text goes to the log.
//
//   "No data from Anthropic for 5 minutes"                        the idle limit (as the
//                                                                 transport names it) ran
//                                                                 out, before the head or after
//   "The connection to Anthropic closed before the reply ended"  the body broke off for any
//                                                                 other reason
//
//   auto stream = with_transfer_wording(parser(std::move(reply.body)), "Anthropic");
//
// A failure is told by its chain: the line reader's kReplyBrokeOff under
// whatever text a decoder put over it, and the transport's idle-timeout end
// (http_client::kIdleTimeoutEnd) as its innermost cause. Every other error
// keeps its own text.

#include <optional>
#include <string>
#include <string_view>

#include "ai/provider/response_stream.h"
#include "xstd/error.h"

namespace ai::provider {

// The wording of `failure` for `provider`, if the failure is the
// connection's: a body that broke off, or a run-out idle limit at any point.
// Logs the failure whole when it words it.
std::optional<xstd::Error> transfer_failure(std::string_view provider, const xstd::Error& failure);

// `stream` with its connection failures worded by transfer_failure.
ResponseStream with_transfer_wording(ResponseStream stream, std::string provider);

}  // namespace ai::provider
