// Files that race a reader: valid XWD files of different versions, sizes and
// layouts whose pictures are known from how they are built, and a writer
// that keeps putting them at one path, by rename or in place, while a door
// reads that path. Every read must give one of the known pictures exactly or
// a refusal with its reason.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace testrace {

struct KnownPicture {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> rgb;  // width x height x 3, rows without padding
};

struct Candidate {
  const char* name;
  std::vector<uint8_t> bytes;  // the file
  KnownPicture picture;        // what it shows
};

// Four files: an 8-bit PseudoColor ZPixmap with padded rows, a 32-bit
// LSBFirst TrueColor ZPixmap, a 1-bit XYBitmap with a two-colour colormap and
// a version 6 ZFormat file, each of a different size.
const std::vector<Candidate>& candidates();

// The index of the candidate whose picture is width x height with these rows
// (`stride` bytes apart), or -1 when it is none of them.
int matchingCandidate(uint32_t width, uint32_t height, const uint8_t* rgb, uint64_t stride);

enum class RaceWay {
  rename,          // written under a temporary name in the same folder, renamed over
  rewriteKeep,     // opened without truncation and written over from the start
  rewriteTruncate  // truncated, then written
};
const char* raceWayName(RaceWay way);

// Puts the candidates at `path` one after another, on a thread of its own,
// until stopped; `path` holds the first candidate when the constructor
// returns.
class PathRacer {
 public:
  PathRacer(std::string path, RaceWay way);
  ~PathRacer();
  PathRacer(const PathRacer&) = delete;
  PathRacer& operator=(const PathRacer&) = delete;
  // Stops the writer; the number of files it put in place.
  uint64_t stop();

 private:
  void run();
  std::string path_;
  RaceWay way_;
  std::atomic<bool> stopping_{false};
  uint64_t written_ = 0;
  std::thread thread_;
};

// Counts of a race's reads, printed by the test, never asserted.
struct RaceCounts {
  uint64_t pictures = 0;
  uint64_t refusals = 0;
  uint64_t mixed = 0;  // pictures of no candidate (see mixedPictureAllowed)
  std::vector<uint64_t> perCandidate = std::vector<uint64_t>(4, 0);
  std::vector<std::string> reasons;  // the distinct refusal texts seen
  void refused(const std::string& reason);
  std::string summary(uint64_t written) const;
};

// Whether a picture that is no candidate's is counted rather than failed.
// Only a rewrite in place that keeps the file's length: a read that meets a
// write in flight (its timestamp taken when the write began, its bytes still
// being copied) sees the same identity and first bytes before and after, and
// the bytes between are neither file's. A rename or a truncation never
// leaves such bytes behind.
bool mixedPictureAllowed(RaceWay way);

// True while a race of `seconds` that began at `start` (steady clock
// nanoseconds) may go on, and fewer than `maxReads` reads were made.
bool raceGoesOn(int64_t startNanoseconds, double seconds, uint64_t reads, uint64_t maxReads);
int64_t nowNanoseconds();

}  // namespace testrace
