#include "vlm/util/ImageDecoder.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <optional>
#include <sstream>
#include <vector>

#include "mrl/Descriptor.h"
#include "mrl/FileSystem.h"
#include "mrl/LogManager.h"
#include "vlm/util/ImageDecodeMessages.h"
#include "vlm/util/LauncherThread.h"
#include "vlm/util/PacketSocket.h"

namespace vlm {

const char* const ImageDecoder::sProgramName = "imagedecoder";

namespace {

using Clock = std::chrono::steady_clock;

// How long an ended decoder may take to be reaped before the game goes on.
constexpr std::chrono::milliseconds kReapWait{500};
// How long a decoder that has served before may take to send its receipt of
// a request: an idle decoder reads a request at once, so one that has not
// by then is not serving (stopped, say), and the request goes to a fresh one.
constexpr std::chrono::milliseconds kReceiptWait{250};

std::mutex sRequestMutex;  // one request at a time; guards the process below
std::atomic<pid_t> sPid{0};  // read without the lock by ProcessId
std::atomic<pid_t> sStartedBy{0};  // the process whose decoder sPid is
mrl::Descriptor sSocket;
mrl::Descriptor sProcess;  // sPid's process descriptor: ready once it has ended
std::uint32_t sLastRequestId = 0;
bool sHasServed = false;  // the running decoder has sent a receipt: it is past its start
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
pid_t sBuffersOwner = 0;  // a process made by fork shares its parent's buffers: it does not reuse them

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
    if (sBuffersOwner != getpid()) {
      for (PixelBuffer& inherited : sFreeBuffers) CloseBuffer(inherited);
      sFreeBuffers.clear();
      sBuffersOwner = getpid();
    }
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

std::string HowItEnded(std::optional<int> status) {
  if (status && WIFSIGNALED(*status)) {
    const int signal = WTERMSIG(*status);
    const char* name = sigabbrev_np(signal);
    return "the image decoder ended on signal " + std::to_string(signal) +
           (name ? " (SIG" + std::string(name) + ")" : std::string());
  }
  if (status && WIFEXITED(*status))
    return "the image decoder ended with exit status " + std::to_string(WEXITSTATUS(*status));
  return "the image decoder ended";
}

// Decoders ended that had not ended in time to be reaped (one stuck in an
// uninterruptible wait, say): reaped when they have, never waited for.
std::vector<pid_t> sUnreaped;

void ReapEndedDecoders() {
  std::erase_if(sUnreaped, [](pid_t pid) {
    int status = 0;
    const pid_t reaped = waitpid(pid, &status, WNOHANG);
    return reaped == pid || (reaped < 0 && errno == ECHILD);
  });
}

// Reaps the running decoder once it has ended, waiting until `deadline`
// at the most; its status, none when it has not ended (or was not ours to
// reap: a child of the process this one was forked from).
std::optional<int> ReapBy(Clock::time_point deadline, bool& ended) {
  for (;;) {
    int status = 0;
    const pid_t reaped = waitpid(sPid, &status, WNOHANG);
    if (reaped == sPid) {
      ended = true;
      return status;
    }
    if (reaped < 0 && errno != EINTR) {
      ended = true;
      return std::nullopt;
    }
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return std::nullopt;
    // The process descriptor reads as ready once the process has ended.
    pollfd watched{sProcess.Get(), POLLIN, 0};
    poll(&watched, 1, static_cast<int>(std::min<std::int64_t>(left.count(), sProcess.IsOpen() ? 60000 : 5)));
  }
}

void ForgetDecoder() {
  sPid = 0;
  sHasServed = false;
  sSocket.Reset();
  sProcess.Reset();
}

// Ends the decoder (whatever state it is in) and reaps it: its status, none
// when there was none or it could not be reaped within kReapWait, in which
// case it is reaped later and the game goes on. One that closed its socket
// is ending by itself: it is given kReapWait to end before it is killed, so
// that its own status is the one reported, not the kill's.
std::optional<int> EndDecoder(bool closedItsSocket = false) {
  if (sPid <= 0) {
    ForgetDecoder();
    return std::nullopt;
  }
  bool ended = false;
  std::optional<int> status;
  if (closedItsSocket) status = ReapBy(Clock::now() + kReapWait, ended);
  if (!ended) {
    kill(sPid, SIGKILL);  // a decoder that already ended keeps the status it ended with
    status = ReapBy(Clock::now() + kReapWait, ended);
  }
  if (!ended) sUnreaped.push_back(sPid);
  ForgetDecoder();
  return status;
}

// A decoder started by the process this one was forked from is that
// process's: this one leaves it alone and starts its own.
void ForgetADecoderOfTheParent() {
  if (sStartedBy == getpid()) return;
  ForgetDecoder();
  sUnreaped.clear();
  sStartedBy = getpid();
}

// Whether the decoder still runs: one that ended while idle is reaped.
bool DecoderRuns() {
  if (sPid <= 0) return false;
  int status = 0;
  if (waitpid(sPid, &status, WNOHANG) == 0) return true;
  ForgetDecoder();
  return false;
}

bool StartDecoder(std::string& reason) {
  const std::string program = mrl::FileSystem::Instance().FindProgram(sProgramFolder, ImageDecoder::sProgramName);
  if (program.empty()) {
    reason = "the image decoder program \"";
    reason += ImageDecoder::sProgramName;
    reason += "\" is not beside the game's program";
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
  // The launcher thread blocks every signal; the decoder starts with none blocked.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
  char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
  char* noEnvironment[] = {nullptr};  // the decoder needs none, and is handed none of the game's
  pid_t pid = 0;
  int error = 0;
  // The decoder's parent-death signal fires when the thread that started it
  // ends: started from the launcher, it lives as long as the game.
  LauncherThread::Run(
      [&] { error = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv, noEnvironment); });
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) {
    reason = "the image decoder \"" + program + "\" cannot be started: " + strerror(error);
    return false;
  }
  sPid = pid;
  sProcess.Reset(static_cast<int>(syscall(SYS_pidfd_open, pid, 0)));
  sSocket.Reset(ours.Release());
  ++sStarts;
  return true;
}

// Waits until the socket is ready for `events` or the deadline passes;
// false when the time ran out. A closed or failed socket counts as ready:
// the next send or receive reports it.
bool WaitForSocket(short events, Clock::time_point deadline) {
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return false;
    pollfd watched{sSocket.Get(), events, 0};
    const int ready = poll(&watched, 1, static_cast<int>(std::min<std::int64_t>(left.count(), 60000)));
    if (ready > 0) return true;
    if (ready < 0 && errno != EINTR) return true;
  }
}

enum class Sent { Yes, TimedOut, PeerGone, Failed };

// A decoder that stops reading requests cannot hold the game past the
// deadline: the send never blocks, and waits for room until then at most.
Sent SendRequest(const ImageDecodeRequest& request, const std::string& name, int file, int buffer,
                 Clock::time_point deadline) {
  int descriptors[kImageDecodeDescriptors];
  descriptors[kImageFile] = file;
  descriptors[kPixelBuffer] = buffer;
  for (;;) {
    if (SendPacket(sSocket.Get(), &request, sizeof request, name, descriptors, kImageDecodeDescriptors,
                   MSG_DONTWAIT))
      return Sent::Yes;
    if (errno == EPIPE || errno == ECONNRESET) return Sent::PeerGone;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return Sent::Failed;
    if (!WaitForSocket(POLLOUT, deadline)) return Sent::TimedOut;
  }
}

// A message from the decoder: its receipt of a request or its answer.
struct Answer {
  ImageDecodeAnswer header;
  std::string reason;
  bool received = false;  // a whole answer came
  bool receipt = false;   // a receipt came, for the request header.id
  bool closed = false;    // the decoder closed its end: it has ended
};

void ReceiveAnswer(Answer& answer) {
  // An answer passes no descriptor: any that come are closed.
  ReceivedPacket packet =
      ReceivePacket(sSocket.Get(), sizeof(ImageDecodeAnswer) + ImageDecodeAnswer::kLongestReason, 4);
  for (int descriptor : packet.descriptors) close(descriptor);
  answer.closed = packet.closed;
  if (packet.truncated || !packet.descriptors.empty()) return;
  ImageDecodeReceipt receipt;
  if (packet.bytes.size() == sizeof receipt) {
    std::memcpy(&receipt, packet.bytes.data(), sizeof receipt);
    answer.receipt = receipt.magic == ImageDecodeReceipt::kMagic;
    answer.header.id = receipt.id;
    return;
  }
  if (packet.bytes.size() < sizeof(ImageDecodeAnswer)) return;
  std::memcpy(&answer.header, packet.bytes.data(), sizeof answer.header);
  const size_t reasonBytes = packet.bytes.size() - sizeof(ImageDecodeAnswer);
  if (answer.header.magic != ImageDecodeAnswer::kMagic || answer.header.reasonBytes != reasonBytes) return;
  answer.reason.assign(packet.bytes.data() + sizeof(ImageDecodeAnswer), reasonBytes);
  answer.received = true;
}

// The buffer mapped over the answer's pixels once its sides are what the
// request allows (no side beyond its limit, 3 or 4 bytes a pixel, within
// its memory budget) and the buffer holds them; it cannot shrink while
// mapped. A mapping kept from an earlier image serves when it is large
// enough.
bool MapPixels(const ImageDecodeAnswer& answer, const ImageDecodeRequest& request, PixelBuffer& buffer) {
  const std::uint32_t largest = request.maxSide;
  if (answer.width == 0 || answer.height == 0 || answer.width > largest || answer.height > largest) return false;
  if (answer.bytesPerPixel != 3 && answer.bytesPerPixel != 4) return false;
  const size_t bytes = static_cast<size_t>(answer.width) * answer.height * answer.bytesPerPixel;
  if (bytes > request.budget) return false;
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

enum class Asked { Answered, Refused, NotTaken };

// One request to the running decoder, answered by the deadline. A decoder
// that ended before its receipt of the request, or that has served before
// and sent no receipt within kReceiptWait, is told apart: it is ended, and
// the request can go to a fresh one. A fresh decoder may take until the
// deadline to start and send its receipt. Any other failure but a refusal of
// the header check ends the decoder, so that the next request gets a fresh
// one.
Asked Ask(const ImageDecodeRequest& request, const std::string& name, int file, int buffer,
          std::chrono::milliseconds limit, Clock::time_point deadline, ImageDecodeAnswer& decoded,
          std::string& reason) {
  const Sent sent = SendRequest(request, name, file, buffer, deadline);
  if (sent == Sent::TimedOut) {
    EndDecoder();
    reason = "the image decoder took no request within " + Seconds(limit);
    return Asked::Refused;
  }
  if (sent == Sent::PeerGone) {
    reason = HowItEnded(EndDecoder(true));
    return Asked::NotTaken;
  }
  if (sent == Sent::Failed) {
    reason = std::string("the image decoder took no request: ") + strerror(errno);
    EndDecoder();
    return Asked::Refused;
  }
  const Clock::time_point receiptBy = sHasServed ? std::min(deadline, Clock::now() + kReceiptWait) : deadline;
  Answer answer;
  bool taken = false;  // the decoder sent its receipt
  for (;;) {
    if (!WaitForSocket(POLLIN, taken ? deadline : receiptBy)) {
      EndDecoder();
      if (!taken && receiptBy < deadline) {
        reason = "the image decoder took no request within " + Seconds(kReceiptWait);
        return Asked::NotTaken;
      }
      reason = "the image decoder took longer than " + Seconds(limit);
      return Asked::Refused;
    }
    answer = Answer();
    ReceiveAnswer(answer);
    if (answer.closed) {
      reason = HowItEnded(EndDecoder(true));
      return taken ? Asked::Refused : Asked::NotTaken;
    }
    if (taken || !answer.receipt || answer.header.id != request.id) break;
    taken = true;
    sHasServed = true;
  }
  if (!answer.received || answer.header.id != request.id) {
    EndDecoder();
    reason = answer.received || answer.receipt ? "the image decoder answered another request"
                                               : "the image decoder gave an unreadable answer";
    return Asked::Refused;
  }
  if (!answer.header.decoded) {
    // Whatever the failed load left in the decoder (the image library leaks
    // on some failures) goes with it.
    if (!answer.header.serving) EndDecoder();
    reason = answer.reason.empty() ? "the image decoder gave no reason" : answer.reason;
    return Asked::Refused;
  }
  decoded = answer.header;
  return Asked::Answered;
}

// Hands the request to the decoder (started when none runs) and takes its
// answer within the time limit, which covers the whole exchange. A decoder
// that ended or stopped serving while idle, before or after the request
// went, is replaced once. False with the reason when the image was refused
// or the decoder failed.
bool Exchange(ImageDecodeRequest& request, const std::string& name, int file, int buffer,
              ImageDecodeAnswer& decoded, std::string& reason) {
  ForgetADecoderOfTheParent();
  ReapEndedDecoders();
  const std::chrono::milliseconds limit(sTimeLimitMs.load());
  const Clock::time_point deadline = Clock::now() + limit;
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (!DecoderRuns() && !StartDecoder(reason)) return false;
    request.id = ++sLastRequestId;
    const Asked asked = Ask(request, name, file, buffer, limit, deadline, decoded, reason);
    if (asked != Asked::NotTaken) return asked == Asked::Answered;
  }
  return false;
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
  ForgetADecoderOfTheParent();
  if (DecoderRuns()) return true;
  std::string reason;
  if (StartDecoder(reason)) return true;
  MRL_LOG(mrl::LOG_ERROR) << "No image can be loaded: " << reason << ".";
  return false;
}

void ImageDecoder::Stop() {
  std::lock_guard<std::mutex> lock(sRequestMutex);
  ForgetADecoderOfTheParent();
  EndDecoder();
  ReapEndedDecoders();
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
  if (!MapPixels(answer, request, buffer)) {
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

pid_t ImageDecoder::ProcessId() { return sStartedBy.load() == getpid() ? sPid.load() : 0; }

unsigned ImageDecoder::StartCount() { return sStarts.load(); }

}  // namespace vlm
