#pragma once
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "mrl/Descriptor.h"
#include "vlm/util/ImageDecodeMessages.h"

namespace vlm {

// The decoder's side of the socket: takes one request at a time, decodes
// its file with the image library into the game's pixel buffer and answers
// with the image's sides, or with the reason the image was refused.
class ImageDecodeServer {
 public:
  explicit ImageDecodeServer(int socket) : mSocket(socket) {}
  ~ImageDecodeServer();
  ImageDecodeServer(const ImageDecodeServer&) = delete;
  ImageDecodeServer& operator=(const ImageDecodeServer&) = delete;

  // Serves requests until the game closes its end, a request is unreadable
  // or a load fails in the image library: a failed load may have left it
  // with leaked memory, so the game is given a fresh decoder for the next
  // one. A refusal of the header check ends nothing.
  // The exit status for the process.
  int Serve();

 private:
  struct Request {
    ImageDecodeRequest header;
    std::string name;
    mrl::Descriptor descriptors[kImageDecodeDescriptors];

    // Closes the image file and the pixel buffer the game handed over.
    void LetGo();
  };
  // What a request is answered with.
  struct Reply {
    ImageDecodeAnswer answer;
    std::string reason;

    // The decoder takes the next request after a decoded image, or after a
    // refusal that came before the image library read anything.
    bool ServesOn() const { return answer.decoded != 0 || answer.serving != 0; }
  };
  enum class Received { Request, Closed, Unreadable };

  // The game's pixel buffer mapped for writing at least `bytes`: grown when
  // it is smaller (it cannot shrink). The mappings of the last few buffers
  // are kept, as the game keeps them, so that the next image into the same
  // buffer neither maps nor faults its pages again.
  struct Mapping {
    dev_t device;
    ino_t inode;
    unsigned char* bytes;
    size_t size;
    std::uint64_t fileSize;
  };
  unsigned char* MapPixelBuffer(int buffer, size_t bytes);
  std::vector<Mapping>::iterator Unmap(std::vector<Mapping>::iterator mapping);
  void ForgetMappingsNotKept();

  Received Receive(Request& request);
  // Decodes the request's image into its pixel buffer.
  Reply Decode(const Request& request);
  bool SendRefusal(std::uint32_t id, const std::string& reason, bool serving);
  // Sends the answer with its reason, cut to the longest the game reads.
  bool Send(const ImageDecodeAnswer& answer, const std::string& reason);

  int mSocket;
  std::vector<Mapping> mMappings;  // the most recently used last
};

}  // namespace vlm
