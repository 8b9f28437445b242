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

#include "mrl/Descriptor.h"
#include "mrl/FileSystem.h"
#include "mrl/LogManager.h"
#include "vlm/util/ImageDecodeMessages.h"
#include "vlm/util/PacketSocket.h"

namespace vlm {

const char* const ImageDecoder::sProgramName = "imagedecoder";

namespace {

using Clock = std::chrono::steady_clock;

std::mutex sRequestMutex;  // one request at a time; guards the process below
std::atomic<pid_t> sPid{0};  // read without the lock by ProcessId
mrl::Descriptor sSocket;
std::string sProgramFolder;

std::atomic<unsigned> sStarts{0};
std::atomic<std::int64_t> sTimeLimitMs{ImageDecoder::kDefaultTimeLimit.count()};
std::atomic<std::uint64_t> sBudget{kImageMemoryBudget};

// The pixel buffers: memory files the decoder writes pixels into and the
// game maps. A buffer given back is kept, mapped, for the next image.
struct PixelBuffer {
  int fd = -1;
  void* mapping = nullptr;
  size_t mappedBytes = 0;
};
std::mutex sBufferMutex;
std::vector<PixelBuffer> sFreeBuffers;

void CloseBuffer(PixelBuffer& buffer) {
  if (buffer.mapping) munmap(buffer.mapping, buffer.mappedBytes);
  if (buffer.fd >= 0) close(buffer.fd);
  buffer = PixelBuffer();
}

// A free buffer, or a new one sealed so that it can never shrink under the
// game's mapping (the decoder grows it to an image's size) nor take other
// seals; fd -1 when none can be made.
PixelBuffer TakeBuffer() {
  {
    std::lock_guard<std::mutex> lock(sBufferMutex);
    if (!sFreeBuffers.empty()) {
      const PixelBuffer buffer = sFreeBuffers.back();
      sFreeBuffers.pop_back();
      return buffer;
    }
  }
  PixelBuffer buffer;
  buffer.fd = memfd_create("image pixels", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (buffer.fd >= 0 && fcntl(buffer.fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_SEAL) != 0) CloseBuffer(buffer);
  return buffer;
}

void GiveBackBuffer(PixelBuffer buffer) {
  if (buffer.fd < 0) return;
  struct stat status;
  const bool keep =
      fstat(buffer.fd, &status) == 0 && static_cast<std::uint64_t>(status.st_size) <= kLargestPixelBufferKept;
  {
    std::lock_guard<std::mutex> lock(sBufferMutex);
    if (keep && sFreeBuffers.size() < kPixelBuffersKept) {
      sFreeBuffers.push_back(buffer);
      return;
    }
  }
  CloseBuffer(buffer);
}

void DropFreeBuffers() {
  std::lock_guard<std::mutex> lock(sBufferMutex);
  for (PixelBuffer& buffer : sFreeBuffers) CloseBuffer(buffer);
  sFreeBuffers.clear();
}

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
  mrl::Descriptor ours(pair[0]);
  mrl::Descriptor theirs(pair[1]);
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
  sSocket.Reset(ours.Release());
  ++sStarts;
  return true;
}

bool SendRequest(const ImageDecodeRequest& request, const std::string& name, int file, int buffer) {
  int descriptors[kImageDecodeDescriptors];
  descriptors[kImageFile] = file;
  descriptors[kPixelBuffer] = buffer;
  return SendPacket(sSocket.Get(), &request, sizeof request, name, descriptors, kImageDecodeDescriptors);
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
  bool received = false;  // a whole answer came
  bool closed = false;    // the decoder closed its end: it has ended
};

void ReceiveAnswer(Answer& answer) {
  // An answer passes no descriptor: any that come are closed.
  ReceivedPacket packet =
      ReceivePacket(sSocket.Get(), sizeof(ImageDecodeAnswer) + ImageDecodeAnswer::kLongestReason, 4);
  for (int descriptor : packet.descriptors) close(descriptor);
  answer.closed = packet.closed;
  if (packet.bytes.size() < sizeof(ImageDecodeAnswer) || packet.truncated || !packet.descriptors.empty()) return;
  std::memcpy(&answer.header, packet.bytes.data(), sizeof answer.header);
  const size_t reasonBytes = packet.bytes.size() - sizeof(ImageDecodeAnswer);
  if (answer.header.magic != ImageDecodeAnswer::kMagic || answer.header.reasonBytes != reasonBytes) return;
  answer.reason.assign(packet.bytes.data() + sizeof(ImageDecodeAnswer), reasonBytes);
  answer.received = true;
}

// The buffer mapped over the answer's pixels once its sides are what the
// request allows (no side beyond its limit, 3 or 4 bytes a pixel, within
// the memory budget of an image) and the buffer holds them; it cannot shrink
// while mapped. A mapping kept from an earlier image serves when it is large
// enough.
bool MapPixels(const ImageDecodeAnswer& answer, std::uint32_t maxSide, PixelBuffer& buffer) {
  const std::uint32_t largest = std::min(maxSide, kLargestImageSide);
  if (answer.width == 0 || answer.height == 0 || answer.width > largest || answer.height > largest) return false;
  if (answer.bytesPerPixel != 3 && answer.bytesPerPixel != 4) return false;
  const size_t bytes = static_cast<size_t>(answer.width) * answer.height * answer.bytesPerPixel;
  if (bytes > kImageMemoryBudget) return false;
  if (buffer.mapping && buffer.mappedBytes >= bytes) return true;
  struct stat status;
  if (fstat(buffer.fd, &status) != 0 || status.st_size < 0 || static_cast<std::uint64_t>(status.st_size) < bytes)
    return false;
  if (buffer.mapping) munmap(buffer.mapping, buffer.mappedBytes);
  buffer.mapping = mmap(nullptr, bytes, PROT_READ, MAP_SHARED | MAP_POPULATE, buffer.fd, 0);
  buffer.mappedBytes = buffer.mapping == MAP_FAILED ? 0 : bytes;
  if (buffer.mapping == MAP_FAILED) buffer.mapping = nullptr;
  return buffer.mapping != nullptr;
}

// Hands the request to the decoder (started when none runs) and takes its
// answer within the time limit. False with the reason when the image was
// refused or the decoder failed; the decoder is then ended, so that the next
// request gets a fresh one.
bool Exchange(const ImageDecodeRequest& request, const std::string& name, int file, int buffer,
              ImageDecodeAnswer& decoded, std::string& reason) {
  // A decoder that ended while idle is replaced once.
  bool sent = false;
  for (int attempt = 0; attempt < 2 && !sent; ++attempt) {
    if (sPid <= 0 && !StartDecoder(reason)) return false;
    sent = SendRequest(request, name, file, buffer);
    if (!sent) EndDecoder();
  }
  if (!sent) {
    reason = "the image decoder took no request";
    return false;
  }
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
  decoded = answer.header;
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
  mBuffer = other.mBuffer;
  mMapping = other.mMapping;
  mMappedBytes = other.mMappedBytes;
  other.mBuffer = -1;
  other.mMapping = nullptr;
  other.Release();
  return *this;
}

void DecodedImage::Release() {
  if (mBuffer >= 0) GiveBackBuffer(PixelBuffer{mBuffer, mMapping, mMappedBytes});
  mBuffer = -1;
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
  DropFreeBuffers();
}

bool ImageDecoder::Decode(const std::string& path, std::uint32_t maxSide, ImageOrigin origin, DecodedImage& image,
                          std::string& reason) {
  image.Release();
  // Opened here, so that the decoder needs no access to the game's folders;
  // without blocking, so that a pipe in a texture's place cannot stall the
  // game, and refused unless it is a file.
  mrl::Descriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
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
  request.maxSide = std::min(maxSide, kLargestImageSide);
  request.budget = sBudget.load();
  request.origin = static_cast<std::uint8_t>(origin);
  request.nameBytes = static_cast<std::uint32_t>(path.size());

  PixelBuffer buffer = TakeBuffer();
  if (buffer.fd < 0) {
    reason = std::string("no shared memory for its pixels: ") + strerror(errno);
    return false;
  }

  std::lock_guard<std::mutex> lock(sRequestMutex);
  ImageDecodeAnswer answer;
  if (!Exchange(request, path, file.Get(), buffer.fd, answer, reason)) {
    GiveBackBuffer(buffer);
    return false;
  }
  if (!MapPixels(answer, request.maxSide, buffer)) {
    EndDecoder();
    GiveBackBuffer(buffer);
    reason = "the image decoder gave an unreadable answer";
    return false;
  }
  image.mWidth = answer.width;
  image.mHeight = answer.height;
  image.mBytesPerPixel = answer.bytesPerPixel;
  image.mTranslucent = answer.translucent != 0 && answer.bytesPerPixel == 4;
  image.mBuffer = buffer.fd;
  image.mMapping = buffer.mapping;
  image.mMappedBytes = buffer.mappedBytes;
  return true;
}

void ImageDecoder::SetTimeLimit(std::chrono::milliseconds limit) {
  sTimeLimitMs = std::max<std::int64_t>(limit.count(), 1);
}

std::chrono::milliseconds ImageDecoder::TimeLimit() { return std::chrono::milliseconds(sTimeLimitMs.load()); }

void ImageDecoder::SetBudget(std::uint64_t bytes) { sBudget = std::min(bytes, kImageMemoryBudget); }

std::uint64_t ImageDecoder::Budget() { return sBudget.load(); }

void ImageDecoder::SetProgramFolder(const std::string& folder) {
  std::lock_guard<std::mutex> lock(sRequestMutex);
  sProgramFolder = folder;
}

pid_t ImageDecoder::ProcessId() { return sPid.load(); }

unsigned ImageDecoder::StartCount() { return sStarts.load(); }

}  // namespace vlm
