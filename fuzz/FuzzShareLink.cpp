// Share links as outside input: a link's text through the whole decoder (base64url, the bounded
// inflate, the payload), or, with the first byte odd, payload bytes given the base's digest so that
// applying them is reached too.
//
// What must hold: every refusal is code 5; a payload that decodes is in the one form the encoder
// writes (it encodes back to the same bytes); applying it leaves the base as it was, keeps every
// file's length and changes only rooms' cells and tile records, and the link made of the result
// gives the result again.
#include <vector>

#include "FuzzSupport.h"
#include "data/ShareLink.h"
#include "tools/formats/ShareLinks.h"

namespace {

using namespace vorn;

// A game of the canonical sizes, its bytes differing from place to place; the 4-colour sheet is
// short, so that records past its end are refused.
const GameFileBytes& Base() {
  static const GameFileBytes base = [] {
    GameFileBytes game;
    const std::size_t sizes[] = {kMemoryImageHeaderSize + kRoomImageLength, kMemoryImageHeaderSize + kTileSheetSize,
                                 kMemoryImageHeaderSize + kTileRecordSize * 17,
                                 kMemoryImageHeaderSize + kTitleImageLength, 300};
    for (std::size_t kind = 0; kind < game.size(); ++kind) {
      game[kind].resize(sizes[kind]);
      for (std::size_t i = 0; i < sizes[kind]; ++i) game[kind][i] = static_cast<std::uint8_t>((i * 13 + kind) % 251);
    }
    return game;
  }();
  return base;
}

void CheckApplied(const SharePayload& payload) {
  const GameFileBytes& base = Base();
  const GameFileBytes before = base;
  GameFileBytes edited;
  try {
    edited = ApplySharePayload(payload, base);
  } catch (const Failure& failure) {
    if (failure.code() != kBadRequest) fuzz::Violated("a refused link with a code other than 5");
    return;
  }
  if (base != before) fuzz::Violated("applying changed the base");
  for (std::size_t kind = 0; kind < base.size(); ++kind) {
    if (edited[kind].size() != base[kind].size()) fuzz::Violated("applying changed a file's length");
  }
  // DiffGames refuses any change outside rooms' cells and records, so it succeeding checks that too.
  const SharePayload again = DiffGames(base, edited);
  if (ApplySharePayload(DecodeSharePayload(EncodeSharePayload(again)), base) != edited) {
    fuzz::Violated("the link of the applied game does not give it back");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::InputReader input({data, size});
  const bool rawPayload = input.Byte() & 1;
  const auto rest = input.Rest();
  std::vector<std::uint8_t> payloadBytes(rest.begin(), rest.end());
  try {
    if (rawPayload) {
      const BaseDigest digest = DigestGame(Base());
      for (std::size_t i = 0; i < digest.size() && 1 + i < payloadBytes.size(); ++i) payloadBytes[1 + i] = digest[i];
    } else {
      const std::string link(payloadBytes.begin(), payloadBytes.end());
      payloadBytes = InflateSharePayload(ReadShareLinkData(link));
      if (payloadBytes.size() > kLargestSharePayload) fuzz::Violated("inflated past the largest payload");
    }
    const SharePayload payload = DecodeSharePayload(payloadBytes);
    if (EncodeSharePayload(payload) != payloadBytes) fuzz::Violated("a payload decoded that the encoder never writes");
    CheckApplied(payload);
  } catch (const Failure& failure) {
    if (failure.code() != kBadRequest) fuzz::Violated("a refused link with a code other than 5");
  }
  return 0;
}
