#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "vlm/util/ImageDecodeMessages.h"

namespace vlm {

// The decoder's side of the socket: takes one request at a time, decodes
// its file with the image library and answers with the pixels in a sealed
// memory file, or with the reason the image was refused.
class ImageDecodeServer {
 public:
  explicit ImageDecodeServer(int socket) : mSocket(socket) {}

  // Serves requests until the game closes its end, a request is unreadable
  // or a load fails: a failed load may have left the image library with
  // leaked memory, so the game is given a fresh decoder for the next one.
  // The exit status for the process.
  int Serve();

 private:
  struct Request {
    ImageDecodeRequest header;
    std::string name;
    int file = -1;
  };
  enum class Received { Request, Closed, Unreadable };

  Received Receive(Request& request);
  // True when the image was decoded and sent.
  bool Answer(const Request& request);
  bool SendPixels(std::uint32_t width, std::uint32_t height, std::uint32_t bytesPerPixel, bool translucent,
                  const unsigned char* pixels);
  bool SendRefusal(const std::string& reason);
  bool Send(const ImageDecodeAnswer& answer, const std::string& reason, int descriptor);

  int mSocket;
};

}  // namespace vlm
