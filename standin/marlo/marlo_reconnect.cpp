/*
 * Holds the reconnect script's state for one server. on_request decides, for each request, whether
 * to answer it, drop the link once, refuse a CONNECT after the drop, or report maintenance. The
 * remaining methods shape replies once the drop has happened. The counters only move forward:
 * after the single drop, only refusals keep counting.
 */
#include "marlo_reconnect.h"

#include "marlo_replies.h"
#include "marlo_server.h"
#include "marlo_values.h"

namespace marlo {

namespace {

constexpr uint32_t kDirInfo = 28;
constexpr char kLinkLost[] = "the link to the server is lost";

}  // namespace

reconnect_action reconnect_state::on_request(bool connect) {
  // Maintenance is checked first, so it applies to CONNECTs too and does not count toward
  // drop_after.
  if (s_.clock && s_.clock() >= s_.maintenance_from && s_.clock() < s_.maintenance_until) {
    return reconnect_action::maintenance;
  }
  if (connect && dropped_ && refused_ < s_.refused_connects) {
    ++refused_;
    return reconnect_action::refuse;
  }
  // Only non-CONNECT requests before the drop are counted. With the post-increment, drop_after 0
  // drops the very first one.
  if (!connect && !dropped_ && s_.drop_after >= 0 && answered_++ == s_.drop_after) {
    dropped_ = true;
    return reconnect_action::drop;
  }
  return reconnect_action::answer;
}

std::vector<uint8_t> reconnect_state::connect_body(std::vector<uint8_t> body, bool little_endian) const {
  // Bodies too short to hold the directory word, or with no info offset, pass through unchanged.
  if (!dropped_ || s_.restart_pid == 0 || body.size() < kDirInfo + 4) return body;
  const byte_order o{little_endian};
  const uint32_t info = o.u32(body.data() + kDirInfo);
  if (info != 0 && info + kConnectInfoPid + 4 <= body.size()) o.put32(body.data() + info + kConnectInfoPid, s_.restart_pid);
  return body;
}

std::vector<uint8_t> reconnect_state::lost_body(bool little_endian) const {
  return with_status_flag(little_endian, reply_body(little_endian, s_.drop_sqlcode, "08S01", kLinkLost), kStatusByte7,
                          s_.drop_advice);
}

uint32_t reconnect_state::connection_number(uint32_t normal) const {
  return dropped_ && s_.restart_connection_number != 0 ? s_.restart_connection_number : normal;
}

}  // namespace marlo
