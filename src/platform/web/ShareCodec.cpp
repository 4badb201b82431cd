// The share-link codec of the core (data/ShareLink.h) for the page's script, which deflates and
// inflates with the browser's streams and passes bytes through the module's memory. The page makes
// an instance that runs no program (noInitialRun) for these calls; its file system also holds the
// bundled demo, the base of most links.
//
// Each call returns 0 or the failure's code; vorn_share_message() then gives its text. Results stay
// in the instance until the next call that makes one.
#include <emscripten.h>

#include <cstdint>
#include <string>
#include <vector>

#include "data/ShareLink.h"
#include "display/Failure.h"

namespace {

struct ShareState {
  vorn::GameFileBytes base;
  vorn::GameFileBytes edited;
  vorn::SharePayload payload;
  std::vector<std::uint8_t> result;
  std::string text;
};

ShareState& State() {
  static ShareState state;
  return state;
}

template <typename Action>
int Guarded(Action action) {
  try {
    action();
    return 0;
  } catch (const vorn::Failure& failure) {
    State().text = failure.what();
    return failure.code();
  } catch (const std::bad_alloc&) {
    State().text = "out of memory";
    return vorn::kOutOfMemory;
  }
}

vorn::GameFileBytes& GameOf(int which) { return which == 0 ? State().base : State().edited; }

}  // namespace

extern "C" {

// which: 0 the base game, 1 the edited one; kind: GameFileKind's number.
EMSCRIPTEN_KEEPALIVE int vorn_share_set_file(int which, int kind, const std::uint8_t* bytes, int length) {
  return Guarded([&] {
    if (which < 0 || which > 1 || kind < 0 || kind >= static_cast<int>(vorn::GameFileTable.size()) || length < 0) {
      vorn::Fail(vorn::kBadRequest, "no game file " + std::to_string(which) + "/" + std::to_string(kind));
    }
    GameOf(which)[static_cast<std::size_t>(kind)].assign(bytes, bytes + length);
  });
}

// The payload of the changes from the base to the edited game (onlyRoom 0: all of them) into the
// result; vorn_share_message() then gives the number of rooms, the number of tile records and the
// rooms' numbers, "ROOMS RECORDS N,N,...".
EMSCRIPTEN_KEEPALIVE int vorn_share_make_payload(int onlyRoom) {
  return Guarded([&] {
    const vorn::SharePayload payload = vorn::DiffGames(State().base, State().edited, onlyRoom);
    State().result = vorn::EncodeSharePayload(payload);
    std::string numbers;
    for (const vorn::RoomChange& change : payload.rooms)
      numbers += (numbers.empty() ? "" : ",") + std::to_string(change.room);
    State().text = std::to_string(payload.rooms.size()) + " " +
                   std::to_string(payload.egaRecords.size() + payload.cgaRecords.size()) + " " + numbers;
  });
}

// The link's text (into the message) for the page's address and the compressed payload.
EMSCRIPTEN_KEEPALIVE int vorn_share_write_link(const char* page, const std::uint8_t* compressed, int length) {
  return Guarded([&] {
    State().text =
        vorn::WriteShareLink(page, std::span<const std::uint8_t>(compressed, static_cast<std::size_t>(length)));
  });
}

// The compressed payload of a link into the result.
EMSCRIPTEN_KEEPALIVE int vorn_share_read_link(const char* link) {
  return Guarded([&] { State().result = vorn::ReadShareLinkData(link); });
}

// Decodes an inflated payload and keeps it; the message is then the digest of its base (hex).
EMSCRIPTEN_KEEPALIVE int vorn_share_decode_payload(const std::uint8_t* bytes, int length) {
  return Guarded([&] {
    State().payload = vorn::DecodeSharePayload(std::span<const std::uint8_t>(bytes, static_cast<std::size_t>(length)));
    State().text = vorn::DigestText(State().payload.base);
  });
}

// 1 when the base game set with vorn_share_set_file is the one the decoded payload was made from.
EMSCRIPTEN_KEEPALIVE int vorn_share_base_matches() {
  return vorn::DigestGame(State().base) == State().payload.base ? 1 : 0;
}

// The digest of the base game (hex) into the message.
EMSCRIPTEN_KEEPALIVE int vorn_share_base_digest() {
  return Guarded([&] { State().text = vorn::DigestText(vorn::DigestGame(State().base)); });
}

// The decoded payload applied to the base game: the edited game's files, read back with
// vorn_share_file and vorn_share_file_length (which 1).
EMSCRIPTEN_KEEPALIVE int vorn_share_apply() {
  return Guarded([&] { State().edited = vorn::ApplySharePayload(State().payload, State().base); });
}

EMSCRIPTEN_KEEPALIVE const std::uint8_t* vorn_share_file(int which, int kind) {
  return GameOf(which)[static_cast<std::size_t>(kind)].data();
}
EMSCRIPTEN_KEEPALIVE int vorn_share_file_length(int which, int kind) {
  return static_cast<int>(GameOf(which)[static_cast<std::size_t>(kind)].size());
}
EMSCRIPTEN_KEEPALIVE const std::uint8_t* vorn_share_result() { return State().result.data(); }
EMSCRIPTEN_KEEPALIVE int vorn_share_result_length() { return static_cast<int>(State().result.size()); }
EMSCRIPTEN_KEEPALIVE const char* vorn_share_message() { return State().text.c_str(); }
EMSCRIPTEN_KEEPALIVE int vorn_share_largest_payload() { return static_cast<int>(vorn::kLargestSharePayload); }
EMSCRIPTEN_KEEPALIVE int vorn_share_largest_link_data() { return static_cast<int>(vorn::kLargestLinkData); }

}  // extern "C"
