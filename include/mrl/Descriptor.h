#pragma once
// A file descriptor closed when it goes out of scope. Header only: the image
// decoder program, which links nothing of the engine, uses it too.
#include <unistd.h>

namespace mrl {

class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : mFd(fd) {}
  ~Descriptor() { Close(); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  Descriptor(Descriptor&& other) noexcept : mFd(other.Release()) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }

  void Reset(int fd = -1) {
    Close();
    mFd = fd;
  }
  int Get() const { return mFd; }
  bool IsOpen() const { return mFd >= 0; }
  // The descriptor, no longer closed here.
  int Release() {
    const int fd = mFd;
    mFd = -1;
    return fd;
  }
  // The result of close(), which reports delayed write errors.
  int Close() {
    if (mFd < 0) return 0;
    const int result = close(mFd);
    mFd = -1;
    return result;
  }

 private:
  int mFd;
};

}  // namespace mrl
