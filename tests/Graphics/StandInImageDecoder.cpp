// A stand-in for the image decoder program that misbehaves the way the
// name of its folder says, for the tests of the game's side of the socket:
// - "answers-twice": answers each request twice;
// - "answers-unread": reads the first request, then answers the requests
//   it expects to come without reading them;
// - "exits": reads a request, says so, and exits with status 3;
// - "hangs": says it read each request, and answers none, until the game
//   closes its end: a decoder busy in a load that never ends.
// Its answers are refusals of the header check, which keep a decoder.
#include <libgen.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "vlm/util/ImageDecodeMessages.h"
#include "vlm/util/PacketSocket.h"

namespace {

using vlm::ImageDecodeAnswer;
using vlm::ImageDecodeRequest;

constexpr const char* kReason = "the stand-in refuses it";

// The next request's id; false once the game closed its end.
bool Receive(std::uint32_t& id) {
  vlm::ReceivedPacket packet = vlm::ReceivePacket(vlm::kImageDecoderSocket,
                                                  sizeof(ImageDecodeRequest) + ImageDecodeRequest::kLongestName,
                                                  vlm::kImageDecodeDescriptors);
  for (int descriptor : packet.descriptors) close(descriptor);
  if (packet.closed || packet.bytes.size() < sizeof(ImageDecodeRequest)) return false;
  ImageDecodeRequest request;
  std::memcpy(&request, packet.bytes.data(), sizeof request);
  id = request.id;
  return true;
}

// The receipt the decoder sends for each request it read.
bool SayReceived(std::uint32_t id) {
  const vlm::ImageDecodeReceipt receipt{vlm::ImageDecodeReceipt::kMagic, id};
  return vlm::SendPacket(vlm::kImageDecoderSocket, &receipt, sizeof receipt, {});
}

bool Refuse(std::uint32_t id) {
  ImageDecodeAnswer answer;
  answer.id = id;
  answer.serving = 1;
  answer.reasonBytes = static_cast<std::uint32_t>(std::strlen(kReason));
  return vlm::SendPacket(vlm::kImageDecoderSocket, &answer, sizeof answer, kReason);
}

}  // namespace

int main(int, char** argv) {
  std::string path = argv[0];
  const std::string mode = basename(dirname(path.data()));
  std::uint32_t id = 0;
  if (mode == "exits") {
    if (!Receive(id)) return 0;
    SayReceived(id);
    return 3;
  }
  if (mode == "hangs") {
    while (Receive(id) && SayReceived(id)) {
    }
    return 0;
  }
  if (mode == "answers-twice") {
    while (Receive(id) && Refuse(id) && Refuse(id)) {
    }
    return 0;
  }
  if (mode == "answers-unread" && Receive(id)) {
    while (Refuse(id++)) {
    }
  }
  return 0;
}
