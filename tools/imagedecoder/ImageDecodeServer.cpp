#include "ImageDecodeServer.h"

#include <IL/il.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "ImageHeader.h"
#include "ImageLibrary.h"
#include "vlm/util/ImageDecoder.h"
#include "vlm/util/PacketSocket.h"

namespace vlm {

ImageDecodeServer::~ImageDecodeServer() {
  while (!mMappings.empty()) Unmap(mMappings.begin());
}

int ImageDecodeServer::Serve() {
  for (;;) {
    Request request;
    const Received received = Receive(request);
    if (received == Received::Closed) return 0;
    if (received == Received::Unreadable) {
      const std::uint32_t id = request.header.id;
      request.LetGo();
      SendRefusal(id, "the image decoder could not read the request", false);
      return 1;
    }
    const ImageDecodeReceipt receipt{ImageDecodeReceipt::kMagic, request.header.id};
    if (!SendPacket(mSocket, &receipt, sizeof receipt, {})) return 0;
    const Reply reply = Decode(request);
    // Once the game has its answer it may act on the file and the buffer
    // (close them, count what the decoder holds): nothing of the request
    // is held any longer by then.
    request.LetGo();
    if (!Send(reply.answer, reply.reason) || !reply.ServesOn()) return 0;
  }
}

void ImageDecodeServer::Request::LetGo() {
  for (mrl::Descriptor& descriptor : descriptors) descriptor.Close();
}

ImageDecodeServer::Received ImageDecodeServer::Receive(Request& request) {
  ReceivedPacket packet =
      ReceivePacket(mSocket, sizeof(ImageDecodeRequest) + ImageDecodeRequest::kLongestName, kImageDecodeDescriptors);
  // Every descriptor that came is the request's to close.
  for (size_t i = 0; i < packet.descriptors.size(); ++i) {
    if (i < kImageDecodeDescriptors) {
      request.descriptors[i].Reset(packet.descriptors[i]);
    } else {
      close(packet.descriptors[i]);
    }
  }
  if (packet.closed) return Received::Closed;
  if (packet.bytes.size() < sizeof(ImageDecodeRequest) || packet.truncated ||
      packet.descriptors.size() != kImageDecodeDescriptors)
    return Received::Unreadable;
  std::memcpy(&request.header, packet.bytes.data(), sizeof request.header);
  const size_t nameBytes = packet.bytes.size() - sizeof(ImageDecodeRequest);
  if (request.header.magic != ImageDecodeRequest::kMagic || request.header.nameBytes != nameBytes)
    return Received::Unreadable;
  request.name.assign(packet.bytes.data() + sizeof(ImageDecodeRequest), nameBytes);
  return Received::Request;
}

ImageDecodeServer::Reply ImageDecodeServer::Decode(const Request& request) {
  ImageLibrary::SetBudget(std::min(request.header.budget, ImageHeader::kMemoryBudget));
  const bool upperLeft = request.header.origin == static_cast<std::uint8_t>(ImageOrigin::UpperLeft);
  ilOriginFunc(upperLeft ? IL_ORIGIN_UPPER_LEFT : IL_ORIGIN_LOWER_LEFT);
  const int buffer = request.descriptors[kPixelBuffer].Get();
  const auto target = [this, buffer](std::uint32_t width, std::uint32_t height, std::uint32_t bytesPerPixel) {
    return MapPixelBuffer(buffer, static_cast<size_t>(width) * height * bytesPerPixel);
  };
  ImageLibrary::ScopedImage image;
  ImageLibrary::Converted converted;
  Reply reply;
  reply.answer.id = request.header.id;
  // The file is read through the descriptor the game opened, never reopened
  // by a name: the name only tells the format.
  const int file = request.descriptors[kImageFile].Get();
  if (!ImageLibrary::LoadConvertedInto(request.name, file, request.header.maxSide, target, converted, reply.reason)) {
    // A refusal of the header check left nothing behind: this decoder serves on.
    reply.answer.serving = ImageLibrary::RefusedBeforeLoading() ? 1 : 0;
    return reply;
  }
  reply.answer.decoded = 1;
  reply.answer.translucent = converted.translucent ? 1 : 0;
  reply.answer.bytesPerPixel = static_cast<std::uint8_t>(converted.bytesPerPixel);
  reply.answer.width = converted.width;
  reply.answer.height = converted.height;
  ForgetMappingsNotKept();
  return reply;
}

unsigned char* ImageDecodeServer::MapPixelBuffer(int buffer, size_t bytes) {
  // The fstat call itself: the C library's fstat goes by an empty path,
  // which the sandbox answers only through a signal handler.
  struct stat status;
  if (syscall(SYS_fstat, buffer, &status) != 0) return nullptr;
  for (auto mapping = mMappings.begin(); mapping != mMappings.end(); ++mapping) {
    if (mapping->device != status.st_dev || mapping->inode != status.st_ino) continue;
    if (mapping->size < bytes) {
      Unmap(mapping);
      break;
    }
    std::rotate(mapping, mapping + 1, mMappings.end());
    return mMappings.back().bytes;
  }
  if (static_cast<std::uint64_t>(status.st_size) < bytes && ftruncate(buffer, static_cast<off_t>(bytes)) != 0)
    return nullptr;
  void* mapped = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, buffer, 0);
  if (mapped == MAP_FAILED) return nullptr;
  const std::uint64_t fileSize = std::max<std::uint64_t>(static_cast<std::uint64_t>(status.st_size), bytes);
  mMappings.push_back({status.st_dev, status.st_ino, static_cast<unsigned char*>(mapped), bytes, fileSize});
  return mMappings.back().bytes;
}

std::vector<ImageDecodeServer::Mapping>::iterator ImageDecodeServer::Unmap(std::vector<Mapping>::iterator mapping) {
  munmap(mapping->bytes, mapping->size);
  return mMappings.erase(mapping);
}

// The game keeps only a few buffers, none larger than a limit: mappings of
// any other would hold on to memory it gave up.
void ImageDecodeServer::ForgetMappingsNotKept() {
  for (auto mapping = mMappings.begin(); mapping != mMappings.end();)
    mapping = mapping->fileSize > kLargestPixelBufferKept ? Unmap(mapping) : mapping + 1;
  while (mMappings.size() > kPixelBuffersKept) Unmap(mMappings.begin());
}

bool ImageDecodeServer::SendRefusal(std::uint32_t id, const std::string& reason, bool serving) {
  ImageDecodeAnswer answer;
  answer.id = id;
  answer.serving = serving ? 1 : 0;
  return Send(answer, reason);
}

bool ImageDecodeServer::Send(const ImageDecodeAnswer& header, const std::string& reason) {
  const std::string sent = reason.substr(0, ImageDecodeAnswer::kLongestReason);
  ImageDecodeAnswer answer = header;
  answer.reasonBytes = static_cast<std::uint32_t>(sent.size());
  return SendPacket(mSocket, &answer, sizeof answer, sent);
}

}  // namespace vlm
