#pragma once

#include <httplib.h>

#include "http_client/testing/reply.h"

namespace http_client::testing {

class Connection;
class ServerState;

// Turns a scripted reply into httplib's response for the request being
// served on `connection`. Head holds run here, before the head is written;
// a streamed body becomes a chunked content provider that httplib calls on
// this same thread after the head, so the connection and state it refers to
// outlive it. A reply the client walks away from is recorded as a disconnect
// and its connection broken off.
void play_reply(const Reply& reply, Connection& connection, ServerState& state, httplib::Response& response);

}  // namespace http_client::testing
