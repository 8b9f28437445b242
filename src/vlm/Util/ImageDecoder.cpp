#include "vlm/util/ImageDecoder.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <sstream>
#include <vector>

#include "mrl/FileSystem.h"
#include "mrl/LogManager.h"
#include "vlm/util/ImageDecodeMessages.h"
#include "vlm/util/ImageHeader.h"

namespace vlm {

const char* const ImageDecoder::sProgramName = "imagedecoder";

namespace {

using Clock = std::chrono::steady_clock;

// A descriptor closed when it goes.
class OwnedFd {
 public:
  explicit OwnedFd(int fd = -1) : mFd(fd) {}
  ~OwnedFd() { Reset(); }
  OwnedFd(const OwnedFd&) = delete;
  OwnedFd& operator=(const OwnedFd&) = delete;
  int Get() const { return mFd; }
  int Release() {
    const int fd = mFd;
    mFd = -1;
    return fd;
  }
  void Reset(int fd = -1) {
    if (mFd >= 0) close(mFd);
    mFd = fd;
  }

 private:
  int mFd;
};

std::mutex sRequestMutex;  // one request at a time; guards the process below
pid_t sPid = 0;
OwnedFd sSocket;
std::string sProgramFolder;

std::atomic<pid_t> sRunningPid{0};
std::atomic<unsigned> sStarts{0};
std::atomic<std::int64_t> sTimeLimitMs{ImageDecoder::kDefaultTimeLimit.count()};
std::atomic<std::uint64_t> sBudget{ImageHeader::kMemoryBudget};

// "10 s", "1.5 s": the limit as the reason gives it.
std::string Seconds(std::chrono::milliseconds limit) {
  std::ostringstream text;
  text << static_cast<double>(limit.count()) / 1000.0 << " s";
  return text.str();
}

std::string HowItEnded(int status) {
  if (WIFSIGNALED(status)) {
    const int signal = WTERMSIG(status);
    const char* name = sigabbrev_np(signal);
    return "the image decoder ended on signal " + std::to_string(signal) +
           (name ? " (SIG" + std::string(name) + ")" : std::string());
  }
  if (WIFEXITED(status)) return "the image decoder ended with exit status " + std::to_string(WEXITSTATUS(status));
  return "the image decoder ended";
}

// Ends the decoder (whatever state it is in) and reaps it; its status, or
// -1 when there was none to reap.
int EndDecoder() {
  int status = -1;
  if (sPid > 0) {
    kill(sPid, SIGKILL);  // a decoder that already ended keeps the status it ended with
    while (waitpid(sPid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  sPid = 0;
  sRunningPid = 0;
  sSocket.Reset();
  return status;
}

bool StartDecoder(std::string& reason) {
  const std::string program = mrl::FileSystem::Instance().FindProgram(sProgramFolder, ImageDecoder::sProgramName);
  if (program.empty()) {
    reason = std::string("the image decoder program \"") + ImageDecoder::sProgramName +
             "\" is not beside the game's program";
    return false;
  }
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) {
    reason = std::string("no socket for the image decoder: ") + strerror(errno);
    return false;
  }
  OwnedFd ours(pair[0]);
  OwnedFd theirs(pair[1]);
  if (theirs.Get() == kImageDecoderSocket) theirs.Reset(fcntl(pair[1], F_DUPFD_CLOEXEC, kImageDecoderSocket + 1));

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, theirs.Get(), kImageDecoderSocket);
  char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
  char* noEnvironment[] = {nullptr};  // the decoder needs none, and is handed none of the game's
  pid_t pid = 0;
  const int error = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, noEnvironment);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) {
    reason = "the image decoder \"" + program + "\" cannot be started: " + strerror(error);
    return false;
  }
  sPid = pid;
  sRunningPid = pid;
  sSocket.Reset(ours.Release());
  ++sStarts;
  return true;
}

bool SendRequest(const ImageDecodeRequest& request, const std::string& name, int file) {
  iovec parts[2] = {{const_cast<ImageDecodeRequest*>(&request), sizeof request},
                    {const_cast<char*>(name.data()), name.size()}};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
  msghdr message{};
  message.msg_iov = parts;
  message.msg_iovlen = 2;
  message.msg_control = control;
  message.msg_controllen = sizeof control;
  cmsghdr* header = CMSG_FIRSTHDR(&message);
  header->cmsg_level = SOL_SOCKET;
  header->cmsg_type = SCM_RIGHTS;
  header->cmsg_len = CMSG_LEN(sizeof(int));
  std::memcpy(CMSG_DATA(header), &file, sizeof file);
  ssize_t sent;
  do {
    sent = sendmsg(sSocket.Get(), &message, MSG_NOSIGNAL);
  } while (sent < 0 && errno == EINTR);
  return sent == static_cast<ssize_t>(sizeof request + name.size());
}

// Waits for the socket to have a message until the deadline; false when
// the time ran out.
bool WaitForAnswer(Clock::time_point deadline) {
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return false;
    pollfd watched{sSocket.Get(), POLLIN, 0};
    const int ready = poll(&watched, 1, static_cast<int>(std::min<std::int64_t>(left.count() + 1, 60000)));
    if (ready > 0) return true;
    if (ready < 0 && errno != EINTR) return true;  // the receive reports what is wrong
  }
}

struct Answer {
  ImageDecodeAnswer header;
  std::string reason;
  OwnedFd pixels;
  bool received = false;  // a whole answer came
  bool closed = false;    // the decoder closed its end: it has ended
};

void ReceiveAnswer(Answer& answer) {
  std::vector<char> buffer(sizeof(ImageDecodeAnswer) + ImageDecodeAnswer::kLongestReason);
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * 4)] = {};
  iovec part{buffer.data(), buffer.size()};
  msghdr message{};
  message.msg_iov = &part;
  message.msg_iovlen = 1;
  message.msg_control = control;
  message.msg_controllen = sizeof control;
  ssize_t received;
  do {
    received = recvmsg(sSocket.Get(), &message, MSG_CMSG_CLOEXEC);
  } while (received < 0 && errno == EINTR);
  answer.closed = received == 0 || (received < 0 && errno == ECONNRESET);
  // Every descriptor that came is owned here, the first kept, any other closed.
  for (cmsghdr* header = CMSG_FIRSTHDR(&message); header; header = CMSG_NXTHDR(&message, header)) {
    if (header->cmsg_level != SOL_SOCKET || header->cmsg_type != SCM_RIGHTS) continue;
    const size_t count = (header->cmsg_len - CMSG_LEN(0)) / sizeof(int);
    for (size_t i = 0; i < count; ++i) {
      int fd = -1;
      std::memcpy(&fd, CMSG_DATA(header) + i * sizeof(int), sizeof fd);
      if (answer.pixels.Get() < 0) {
        answer.pixels.Reset(fd);
      } else {
        close(fd);
      }
    }
  }
  if (received < static_cast<ssize_t>(sizeof(ImageDecodeAnswer)) || (message.msg_flags & (MSG_TRUNC | MSG_CTRUNC)))
    return;
  std::memcpy(&answer.header, buffer.data(), sizeof answer.header);
  const size_t reasonBytes = static_cast<size_t>(received) - sizeof(ImageDecodeAnswer);
  if (answer.header.magic != ImageDecodeAnswer::kMagic || answer.header.reasonBytes != reasonBytes) return;
  answer.reason.assign(buffer.data() + sizeof(ImageDecodeAnswer), reasonBytes);
  answer.received = true;
}

// Maps the answer's pixels once they are what it says: sides within the
// request's limit, 3 or 4 bytes a pixel, and a memory file sealed so that
// the decoder can neither shrink nor change it while the game reads it.
bool MapPixels(const Answer& answer, std::uint32_t maxSide, void*& mapping, size_t& bytes) {
  const ImageDecodeAnswer& header = answer.header;
  const std::uint32_t largest = std::min(maxSide, ImageHeader::kLargestSide);
  if (header.width == 0 || header.height == 0 || header.width > largest || header.height > largest) return false;
  if (header.bytesPerPixel != 3 && header.bytesPerPixel != 4) return false;
  if (answer.pixels.Get() < 0) return false;
  const int required = F_SEAL_SHRINK | F_SEAL_WRITE;
  const int seals = fcntl(answer.pixels.Get(), F_GET_SEALS);
  if (seals < 0 || (seals & required) != required) return false;
  bytes = static_cast<size_t>(header.width) * header.height * header.bytesPerPixel;
  struct stat status;
  if (fstat(answer.pixels.Get(), &status) != 0 || status.st_size < 0 || static_cast<std::uint64_t>(status.st_size) < bytes)
    return false;
  mapping = mmap(nullptr, bytes, PROT_READ, MAP_SHARED | MAP_POPULATE, answer.pixels.Get(), 0);
  if (mapping == MAP_FAILED) {
    mapping = nullptr;
    return false;
  }
  return true;
}

}  // namespace

DecodedImage::~DecodedImage() { Release(); }

DecodedImage::DecodedImage(DecodedImage&& other) noexcept { *this = std::move(other); }

DecodedImage& DecodedImage::operator=(DecodedImage&& other) noexcept {
  if (this == &other) return *this;
  Release();
  mWidth = other.mWidth;
  mHeight = other.mHeight;
  mBytesPerPixel = other.mBytesPerPixel;
  mTranslucent = other.mTranslucent;
  mMapping = other.mMapping;
  mMappedBytes = other.mMappedBytes;
  other.mMapping = nullptr;
  other.Release();
  return *this;
}

void DecodedImage::Release() {
  if (mMapping) munmap(mMapping, mMappedBytes);
  mMapping = nullptr;
  mMappedBytes = 0;
  mWidth = mHeight = mBytesPerPixel = 0;
  mTranslucent = false;
}

bool ImageDecoder::Start() {
  std::lock_guard<std::mutex> lock(sRequestMutex);
  if (sPid > 0) return true;
  std::string reason;
  if (StartDecoder(reason)) return true;
  MRL_LOG(mrl::LOG_ERROR) << "No image can be loaded: " << reason << ".";
  return false;
}

void ImageDecoder::Stop() {
  std::lock_guard<std::mutex> lock(sRequestMutex);
  EndDecoder();
}

bool ImageDecoder::Decode(const std::string& path, std::uint32_t maxSide, ImageOrigin origin, DecodedImage& image,
                          std::string& reason) {
  image.Release();
  // Opened here, so that the decoder needs no access to the game's folders;
  // without blocking, so that a pipe in a texture's place cannot stall the
  // game, and refused unless it is a file.
  OwnedFd file(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  struct stat status;
  if (file.Get() < 0 || fstat(file.Get(), &status) != 0 || !S_ISREG(status.st_mode)) {
    reason = "the file cannot be opened";
    return false;
  }
  if (path.size() > ImageDecodeRequest::kLongestName) {
    reason = "its name is too long";
    return false;
  }
  ImageDecodeRequest request;
  request.maxSide = std::min(maxSide, ImageHeader::kLargestSide);
  request.budget = sBudget.load();
  request.origin = static_cast<std::uint8_t>(origin);
  request.nameBytes = static_cast<std::uint32_t>(path.size());

  std::lock_guard<std::mutex> lock(sRequestMutex);
  // A decoder that ended while idle is replaced once.
  bool sent = false;
  for (int attempt = 0; attempt < 2 && !sent; ++attempt) {
    if (sPid <= 0 && !StartDecoder(reason)) return false;
    sent = SendRequest(request, path, file.Get());
    if (!sent) EndDecoder();
  }
  if (!sent) {
    reason = "the image decoder took no request";
    return false;
  }
  file.Reset();

  const std::chrono::milliseconds limit(sTimeLimitMs.load());
  if (!WaitForAnswer(Clock::now() + limit)) {
    EndDecoder();
    reason = "the image decoder took longer than " + Seconds(limit);
    return false;
  }
  Answer answer;
  ReceiveAnswer(answer);
  if (!answer.received) {
    const int ended = EndDecoder();
    reason = answer.closed && ended >= 0 ? HowItEnded(ended) : "the image decoder gave an unreadable answer";
    return false;
  }
  if (!answer.header.decoded) {
    // Whatever the failed load left in the decoder (the image library leaks
    // on some failures) goes with it.
    EndDecoder();
    reason = answer.reason.empty() ? "the image decoder gave no reason" : answer.reason;
    return false;
  }
  void* mapping = nullptr;
  size_t bytes = 0;
  if (!MapPixels(answer, request.maxSide, mapping, bytes)) {
    EndDecoder();
    reason = "the image decoder gave an unreadable answer";
    return false;
  }
  image.mWidth = answer.header.width;
  image.mHeight = answer.header.height;
  image.mBytesPerPixel = answer.header.bytesPerPixel;
  image.mTranslucent = answer.header.translucent != 0 && image.mBytesPerPixel == 4;
  image.mMapping = mapping;
  image.mMappedBytes = bytes;
  return true;
}

void ImageDecoder::SetTimeLimit(std::chrono::milliseconds limit) {
  sTimeLimitMs = std::max<std::int64_t>(limit.count(), 1);
}

std::chrono::milliseconds ImageDecoder::TimeLimit() { return std::chrono::milliseconds(sTimeLimitMs.load()); }

void ImageDecoder::SetBudget(std::uint64_t bytes) { sBudget = std::min(bytes, ImageHeader::kMemoryBudget); }

std::uint64_t ImageDecoder::Budget() { return sBudget.load(); }

void ImageDecoder::SetProgramFolder(const std::string& folder) {
  std::lock_guard<std::mutex> lock(sRequestMutex);
  sProgramFolder = folder;
}

pid_t ImageDecoder::ProcessId() { return sRunningPid.load(); }

unsigned ImageDecoder::StartCount() { return sStarts.load(); }

}  // namespace vlm
