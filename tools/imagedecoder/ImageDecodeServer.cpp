#include "ImageDecodeServer.h"

#include <IL/il.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "vlm/util/ImageDecoder.h"
#include "vlm/util/ImageHeader.h"
#include "vlm/util/ImageLibrary.h"

namespace vlm {

namespace {

// One image of the library, bound while it lives and deleted with all it
// holds after.
class BoundImage {
 public:
  BoundImage() {
    ilGenImages(1, &mName);
    ilBindImage(mName);
  }
  ~BoundImage() { ImageLibrary::DeleteImage(mName); }
  BoundImage(const BoundImage&) = delete;
  BoundImage& operator=(const BoundImage&) = delete;

 private:
  ILuint mName = 0;
};

// A memory file of the pixels, sealed so that its size and bytes can no
// longer change: the game maps it knowing that nothing here can pull it
// away while it reads. -1 when it cannot be made.
int SealedPixelFile(const unsigned char* pixels, size_t bytes) {
  const int file = memfd_create("image", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (file < 0) return -1;
  bool filled = ftruncate(file, static_cast<off_t>(bytes)) == 0;
  if (filled) {
    void* mapping = mmap(nullptr, bytes, PROT_WRITE, MAP_SHARED | MAP_POPULATE, file, 0);
    filled = mapping != MAP_FAILED;
    if (filled) {
      std::memcpy(mapping, pixels, bytes);
      munmap(mapping, bytes);
    }
  }
  const int seals = F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL;
  if (!filled || fcntl(file, F_ADD_SEALS, seals) != 0) {
    close(file);
    return -1;
  }
  return file;
}

}  // namespace

int ImageDecodeServer::Serve() {
  for (;;) {
    Request request;
    const Received received = Receive(request);
    if (received == Received::Closed) return 0;
    if (received == Received::Unreadable) {
      if (request.file >= 0) close(request.file);
      SendRefusal("the image decoder could not read the request");
      return 1;
    }
    const bool decoded = Answer(request);
    close(request.file);
    if (!decoded) return 0;
  }
}

ImageDecodeServer::Received ImageDecodeServer::Receive(Request& request) {
  std::vector<char> buffer(sizeof(ImageDecodeRequest) + ImageDecodeRequest::kLongestName);
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
  iovec part{buffer.data(), buffer.size()};
  msghdr message{};
  message.msg_iov = &part;
  message.msg_iovlen = 1;
  message.msg_control = control;
  message.msg_controllen = sizeof control;
  ssize_t received;
  do {
    received = recvmsg(mSocket, &message, MSG_CMSG_CLOEXEC);
  } while (received < 0 && errno == EINTR);
  if (received == 0 || (received < 0 && errno == ECONNRESET)) return Received::Closed;
  const cmsghdr* header = CMSG_FIRSTHDR(&message);
  if (header && header->cmsg_level == SOL_SOCKET && header->cmsg_type == SCM_RIGHTS &&
      header->cmsg_len == CMSG_LEN(sizeof(int)))
    std::memcpy(&request.file, CMSG_DATA(header), sizeof request.file);
  if (received < static_cast<ssize_t>(sizeof(ImageDecodeRequest)) || (message.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) ||
      request.file < 0)
    return Received::Unreadable;
  std::memcpy(&request.header, buffer.data(), sizeof request.header);
  const size_t nameBytes = static_cast<size_t>(received) - sizeof(ImageDecodeRequest);
  if (request.header.magic != ImageDecodeRequest::kMagic || request.header.nameBytes != nameBytes)
    return Received::Unreadable;
  request.name.assign(buffer.data() + sizeof(ImageDecodeRequest), nameBytes);
  return Received::Request;
}

bool ImageDecodeServer::Answer(const Request& request) {
  ImageLibrary::SetBudget(std::min(request.header.budget, ImageHeader::kMemoryBudget));
  const bool upperLeft = request.header.origin == static_cast<std::uint8_t>(ImageOrigin::UpperLeft);
  ilOriginFunc(upperLeft ? IL_ORIGIN_UPPER_LEFT : IL_ORIGIN_LOWER_LEFT);
  // The file is read through the descriptor the game opened: the name only
  // tells the format, and the reasons stay the game's own.
  const std::string path = "/proc/self/fd/" + std::to_string(request.file);
  BoundImage image;
  ImageLibrary::Converted converted;
  std::string reason;
  if (!ImageLibrary::LoadConverted(request.name, path, request.header.maxSide, converted, reason)) {
    SendRefusal(reason);
    return false;
  }
  return SendPixels(converted.width, converted.height, converted.bytesPerPixel, converted.translucent,
                    converted.pixels);
}

bool ImageDecodeServer::SendPixels(std::uint32_t width, std::uint32_t height, std::uint32_t bytesPerPixel,
                                   bool translucent, const unsigned char* pixels) {
  const size_t bytes = static_cast<size_t>(width) * height * bytesPerPixel;
  const int file = SealedPixelFile(pixels, bytes);
  if (file < 0) {
    SendRefusal(std::string("no shared memory for its pixels: ") + strerror(errno));
    return false;
  }
  ImageDecodeAnswer answer;
  answer.decoded = 1;
  answer.translucent = translucent ? 1 : 0;
  answer.bytesPerPixel = static_cast<std::uint8_t>(bytesPerPixel);
  answer.width = width;
  answer.height = height;
  const bool sent = Send(answer, {}, file);
  close(file);
  return sent;
}

bool ImageDecodeServer::SendRefusal(const std::string& reason) {
  ImageDecodeAnswer answer;
  return Send(answer, reason.substr(0, ImageDecodeAnswer::kLongestReason), -1);
}

bool ImageDecodeServer::Send(const ImageDecodeAnswer& header, const std::string& reason, int descriptor) {
  ImageDecodeAnswer answer = header;
  answer.reasonBytes = static_cast<std::uint32_t>(reason.size());
  iovec parts[2] = {{&answer, sizeof answer}, {const_cast<char*>(reason.data()), reason.size()}};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
  msghdr message{};
  message.msg_iov = parts;
  message.msg_iovlen = 2;
  if (descriptor >= 0) {
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    cmsghdr* controlHeader = CMSG_FIRSTHDR(&message);
    controlHeader->cmsg_level = SOL_SOCKET;
    controlHeader->cmsg_type = SCM_RIGHTS;
    controlHeader->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(controlHeader), &descriptor, sizeof descriptor);
  }
  ssize_t sent;
  do {
    sent = sendmsg(mSocket, &message, MSG_NOSIGNAL);
  } while (sent < 0 && errno == EINTR);
  return sent == static_cast<ssize_t>(sizeof answer + reason.size());
}

}  // namespace vlm
