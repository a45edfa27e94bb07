/*
 * Renders each input to a video in a folder, or hands a single-file render straight to RunRender.
 * RunIntoFolder settles the extension, has MakePlan gather every problem it finds, and goes on
 * only if there are none. RunBatch then drives one child process per item from a single poll loop,
 * and Settle turns each ended child into a final job state. StateOf derives both the progress
 * display and the closing count from those states. Jobs point into the plan's items, so the plan
 * must outlive the batch.
 */
#include "render/batch_render.h"

#include <poll.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>

#include "commands.h"
#include "common/interruption.h"
#include "common/output_file.h"
#include "media/encoding/media_format.h"
#include "render/batch_progress.h"
#include "render/render_arguments.h"
#include "render/render_child.h"

namespace orvalune::player {

namespace {

namespace fs = std::filesystem;

// One render keeps about five cores busy when it has them (its frame loop,
// audio decoding, conversion and the encoder's threads): the renders at once
// that fill the cores, 3 of 15, were the quickest or within the noise of
// the quickest (docs/batch.md).
int DefaultJobs(int cores) { return std::max(1, (cores + 4) / 5); }

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

int CoreCount() {
  cpu_set_t set;
  // The affinity mask counts the CPUs this process may run on, which can be fewer than the machine
  // has. The fallback is held to at least 1 because sysconf returns -1 on failure.
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return static_cast<int>(std::max(1L, sysconf(_SC_NPROCESSORS_ONLN)));
}

// An inode number is unique only within its file system, so the device is compared too. Equal
// pairs mean one file, even through symlinks or hard links.
struct Identity {
  dev_t device;
  ino_t inode;
  bool operator==(const Identity&) const = default;
};

std::optional<Identity> IdentityOf(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return std::nullopt;
  return Identity{info.st_dev, info.st_ino};
}

// A name as a file system that ignores case compares it (ASCII only).
std::string Folded(std::string name) {
  // tolower is undefined for negative values other than EOF, which a plain char can hold for bytes
  // above 127; hence the cast.
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name;
}

struct Item {
  std::string input;  // empty for the demo track
  std::string output;
};

std::string Shown(const Item& item) {
  return item.input.empty() ? std::string("the demo track") : Quoted(item.input);
}

struct Plan {
  std::vector<Item> items;
  std::vector<std::string> problems;
  bool makeFolder = false;
};

// The folder: one that exists, or one to make in a folder that exists.
void CheckFolder(const std::string& folder, Plan& plan, bool& exists) {
  exists = false;
  struct stat info {};
  if (stat(folder.c_str(), &info) == 0) {
    if (!S_ISDIR(info.st_mode)) {
      plan.problems.push_back("the output " + Quoted(folder) +
                              " is not a folder; the videos of several inputs go into a folder");
    } else if (access(folder.c_str(), W_OK | X_OK) != 0) {
      plan.problems.push_back("cannot write in the output folder " + Quoted(folder) + ": " +
                              std::strerror(errno));
    } else {
      exists = true;
    }
    return;
  }
  // Only a missing path may still become a new folder. Other failures, such as a parent without
  // search permission, are told as they are.
  if (errno != ENOENT) {
    plan.problems.push_back("cannot use the output folder " + Quoted(folder) + ": " +
                            std::strerror(errno));
    return;
  }
  // stat follows symlinks and lstat does not, so an entry that only lstat finds is a link to
  // nothing. mkdir would fail on it with EEXIST.
  if (lstat(folder.c_str(), &info) == 0) {
    plan.problems.push_back("the output folder " + Quoted(folder) + " is a dangling symlink");
    return;
  }
  // Only the folder itself is made, in a folder that exists.
  std::string trimmed = folder;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  // The slashes had to go first: the parent of "out/clips/" would be "out/clips" itself, while
  // "out/clips" gives "out". A bare "clips" has an empty parent, which means the current folder.
  std::string parent = fs::path(trimmed).parent_path().string();
  if (parent.empty()) parent = ".";
  if (stat(parent.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    plan.problems.push_back("cannot make the output folder " + Quoted(folder) + ": " +
                            Quoted(parent) + " is not a folder that exists");
    return;
  }
  plan.makeFolder = true;
}

// Problems are collected, not returned at the first. An input with a problem skips its later
// checks, but its item and identity are already stored, so items, identities and inputs keep the
// same indices.
Plan MakePlan(const RenderOptions& options, const std::string& extension) {
  Plan plan;
  const std::string& folder = options.output;
  bool folderExists = false;
  CheckFolder(folder, plan, folderExists);

  std::vector<std::string> inputs = options.inputs;
  if (options.demo) inputs = {""};
  std::vector<std::optional<Identity>> identities;
  std::map<std::string, size_t> names;  // folded output name: the item that has it
  for (const std::string& input : inputs) {
    // stem drops just the last extension: "a/song.v2.flac" becomes "song.v2.mp4" in the folder.
    // Inputs from different folders can therefore meet in one name, which the names map finds.
    const std::string stem = input.empty() ? "demo" : fs::path(input).stem().string();
    const Item item{input, (fs::path(folder) / (stem + "." + extension)).string()};
    plan.items.push_back(item);
    identities.push_back(input.empty() ? std::nullopt : IdentityOf(input));
    if (!input.empty()) {
      struct stat info {};
      if (stat(input.c_str(), &info) != 0) {
        plan.problems.push_back(errno == ENOENT ? "input " + Quoted(input) + " does not exist"
                                                : "cannot read the input " + Quoted(input) + ": " +
                                                      std::strerror(errno));
        continue;
      }
      if (S_ISDIR(info.st_mode)) {
        plan.problems.push_back("input " + Quoted(input) + " is a folder, not an audio file");
        continue;
      }
    }
    const size_t index = plan.items.size() - 1;
    bool twice = false;
    for (size_t other = 0; other < index && !twice; ++other) {
      // Two empty optionals compare equal, so this relies on the stat above having succeeded for
      // the current input: its identity is then set, and an earlier input that does not exist
      // cannot match it.
      if (plan.items[other].input == input || (identities[other] == identities[index])) {
        const std::string& first = plan.items[other].input;
        plan.problems.push_back("the input " + Quoted(input) + " is given twice" +
                                (first == input ? "" : " (also as " + Quoted(first) + ")"));
        twice = true;
      }
    }
    if (twice) continue;
    // emplace keeps an entry that is already there, so taken leads to the first item with the
    // name. "Song.mp4" and "song.mp4" both fold to "song.mp4" and collide.
    const auto [taken, isNew] = names.emplace(Folded(fs::path(item.output).filename()), index);
    if (!isNew) {
      const Item& first = plan.items[taken->second];
      plan.problems.push_back(Shown(first) + " and " + Shown(item) + " would both be written to " +
                              (first.output == item.output
                                   ? Quoted(item.output)
                                   : Quoted(first.output) + " and " + Quoted(item.output) +
                                         ", one name where case is ignored"));
      continue;
    }
    // The checks below look at files already in the folder, and there are none to look at when it
    // is still to be made or was refused.
    if (!folderExists) continue;
    if (auto checked = CheckOutputPath({item.output, input, options.force, OutputKind::Video});
        !checked) {
      plan.problems.push_back(checked.error().message);
      continue;
    }
    // With --force, an output may yet be another input, or another output
    // through a symlink.
    if (const auto written = IdentityOf(item.output)) {
      // Looking at earlier outputs alone tells each pair once. The loop over inputs below covers
      // later ones as well, since a render could overwrite an input whose turn has not come.
      for (size_t other = 0; other < index; ++other) {
        if (IdentityOf(plan.items[other].output) == written) {
          plan.problems.push_back(Quoted(plan.items[other].output) + " and " + Quoted(item.output) +
                                  " are the same file");
        }
      }
      for (size_t other = 0; other < inputs.size(); ++other) {
        if (other != index && IdentityOf(inputs[other]) == written) {
          plan.problems.push_back("the output " + Quoted(item.output) + " is the input " +
                                  Quoted(inputs[other]) + "; choose another folder or --format");
        }
      }
    }
  }
  return plan;
}

// A job starts as Waiting and ends as Written, Failed or Stopped. One whose child cannot be
// started goes from Waiting to Failed without ever being Running.
enum class JobState { Waiting, Running, Written, Failed, Stopped };

// child is empty until the start succeeds and is kept after the process ends, so that its frames
// still count in StateOf.
struct Job {
  const Item* item = nullptr;
  JobState state = JobState::Waiting;
  std::optional<RenderChild> child;
  std::string reason;  // why it failed
};

// Settle and the summary put the program's name in front themselves; left in, it would appear
// twice in one line.
std::string WithoutProgramName(std::string_view line) {
  constexpr std::string_view Prefix = "orvalune: ";
  if (line.starts_with(Prefix)) line.remove_prefix(Prefix.size());
  return std::string(line);
}

// Empty lines are dropped and a last line without a newline is kept: "a\n\nb" gives "a" and "b".
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    if (end > start) lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// What became of a job whose child has ended.  Its lines on stderr other
// than the reason for a failure are passed on, naming the input.
void Settle(Job& job, bool stopping, BatchProgress& progress) {
  const int status = job.child->wait_status();
  std::vector<std::string> lines = Lines(job.child->errors());
  // A clean exit counts as written even while stopping, so a render that finished just before the
  // stop keeps its video.
  const bool written = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  if (written) {
    job.state = JobState::Written;
  } else if (stopping) {
    // Its last line says that it was stopped.
    job.state = JobState::Stopped;
    if (!lines.empty()) lines.pop_back();
  } else {
    job.state = JobState::Failed;
    // After a signal the last line need not be the reason, so the signal is named instead and all
    // the lines are passed on.
    if (WIFSIGNALED(status)) {
      job.reason =
          std::string("the render was ended by a signal (") + strsignal(WTERMSIG(status)) + ")";
    } else if (!lines.empty()) {
      // The last line becomes the reason told in the summary, and is removed here so that it is
      // not printed twice.
      job.reason = WithoutProgramName(lines.back());
      lines.pop_back();
    } else {
      job.reason = "the render failed with exit status " + std::to_string(WEXITSTATUS(status));
    }
  }
  // A child killed by a signal may have had no chance to remove its own temporary files.
  if (!written) RemoveLeftoverTemporaries(job.item->output);
  if (!lines.empty()) progress.Clear();
  for (const std::string& line : lines) {
    std::fprintf(stderr, "orvalune: %s: %s\n", Shown(*job.item).c_str(),
                 WithoutProgramName(line).c_str());
  }
}

// Ended jobs count as 1 whatever their outcome, so the share can reach 1 despite failures. With
// four jobs, one written and one at 300 of 1200 frames, it is (1 + 0.25) / 4, about 0.31.
BatchState StateOf(const std::vector<Job>& jobs) {
  BatchState state;
  state.files = jobs.size();
  double done = 0.0;
  for (const Job& job : jobs) {
    if (job.child) state.frames += job.child->frames_done();
    switch (job.state) {
      case JobState::Written:
        ++state.written;
        done += 1.0;
        break;
      case JobState::Failed:
        ++state.failed;
        done += 1.0;
        break;
      case JobState::Stopped:
        done += 1.0;
        break;
      case JobState::Running:
        ++state.running;
        // A total of 0 adds nothing and avoids a division by zero. The cap at 1 keeps the share in
        // the range that the bar's width needs.
        if (const uint64_t total = job.child->frames_total(); total > 0) {
          done += std::min(1.0, static_cast<double>(job.child->frames_done()) / total);
        }
        break;
      case JobState::Waiting:
        break;
    }
  }
  state.share = jobs.empty() ? 0.0 : done / static_cast<double>(jobs.size());
  return state;
}

// jobCount must be at least 1, or the loop would end before starting anything. The caller ensures
// it.
Status RunBatch(const RenderOptions& options, const std::vector<Item>& items, int jobCount) {
  const auto began = std::chrono::steady_clock::now();
  std::vector<Job> jobs(items.size());
  for (size_t i = 0; i < items.size(); ++i) jobs[i].item = &items[i];
  BatchProgress progress(ChooseProgressStyle(options.quiet));
  size_t next = 0;
  int running = 0;
  bool stopping = false;
  for (;;) {
    // stopping is set once and stays set, so each running child gets a single Stop. The loop then
    // starts nothing more but keeps reading until the running children have ended.
    if (InterruptionRequested() && !stopping) {
      stopping = true;
      for (Job& job : jobs) {
        if (job.state == JobState::Running) job.child->Stop();
      }
    }
    while (!stopping && running < jobCount && next < jobs.size()) {
      Job& job = jobs[next++];
      auto started =
          RenderChild::Start(RenderArguments(options, job.item->input, job.item->output));
      // A failed start takes no slot, so the loop goes straight on to the next job.
      if (!started) {
        job.state = JobState::Failed;
        job.reason = started.error().message;
        continue;
      }
      job.child.emplace(std::move(started).value());
      job.state = JobState::Running;
      ++running;
    }
    // With the slots just filled, none running means that every job was tried or that a stop holds
    // the rest back.
    if (running == 0) break;

    // Rebuilt each round, as children come and go. Should no pipe be left, poll merely sleeps for
    // its 100 ms, after which Ended is asked again.
    std::vector<pollfd> waiting;
    for (const Job& job : jobs) {
      if (job.state != JobState::Running) continue;
      for (const int pipe : {job.child->error_pipe(), job.child->progress_pipe()}) {
        if (pipe >= 0) waiting.push_back({pipe, POLLIN, 0});
      }
    }
    // A signal cuts the wait short.
    poll(waiting.data(), waiting.size(), 100);
    for (Job& job : jobs) {
      if (job.state != JobState::Running) continue;
      job.child->Read();
      if (job.child->Ended()) {
        // The request is asked for again because it may have come during the poll, after the check
        // at the top; a child ended by the stop would otherwise be told as failed.
        Settle(job, stopping || InterruptionRequested(), progress);
        --running;
      }
    }
    progress.Update(StateOf(jobs));
  }
  progress.Clear();

  const BatchState state = StateOf(jobs);
  const bool allWritten = state.written == jobs.size();
  // With --quiet the list is left out only if every video was written.
  if (!allWritten || !options.quiet) {
    for (const Job& job : jobs) {
      const std::string shown = Shown(*job.item);
      switch (job.state) {
        case JobState::Written:
          std::fprintf(stderr, "orvalune: wrote %s\n", Quoted(job.item->output).c_str());
          break;
        case JobState::Failed:
          std::fprintf(stderr, "orvalune: failed %s: %s\n", shown.c_str(), job.reason.c_str());
          break;
        case JobState::Stopped:
          std::fprintf(stderr, "orvalune: stopped %s; nothing written\n", shown.c_str());
          break;
        case JobState::Waiting:
        case JobState::Running:
          std::fprintf(stderr, "orvalune: not started %s\n", shown.c_str());
          break;
      }
    }
  }
  const std::string written =
      std::to_string(state.written) + " of " + std::to_string(jobs.size()) + " videos written";
  // Comes before the count of failures, which takes every unwritten job as failed; after a stop
  // some may be stopped or never started.
  if (stopping) return InterruptedError(written);
  if (!allWritten) {
    return Error{written + "; " + std::to_string(jobs.size() - state.written) + " failed"};
  }
  if (!options.quiet) {
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    std::fprintf(stderr, "orvalune: %zu videos written in %s\n", jobs.size(),
                 FormatDuration(seconds).c_str());
  }
  return Ok();
}

// Removes the folder made for the videos when none was written into it
// (rmdir leaves a folder that holds anything).
struct MadeFolder {
  // Empty means nothing to remove. It is set only after this process's own mkdir succeeded, so a
  // folder that was there before is left alone.
  std::string path;
  ~MadeFolder() {
    if (!path.empty()) rmdir(path.c_str());
  }
};

Status RunIntoFolder(const RenderOptions& options) {
  const std::string extension = options.format.empty() ? "mp4" : options.format;
  if (auto media = ChooseMediaFormat("video." + extension, options.encoding); !media) {
    // Asking again with default encoding choices tells which option is at fault: if the extension
    // is refused even then, the message names --format, otherwise the encoding's own error stands.
    if (!options.format.empty() && !ChooseMediaFormat("video." + extension, EncodingChoice{})) {
      return Error{"--format " + options.format + ": " + media.error().message,
                   media.error().exitStatus};
    }
    return media.error();
  }
  Plan plan = MakePlan(options, extension);
  if (plan.problems.size() == 1) return Error{plan.problems.front()};
  if (!plan.problems.empty()) {
    for (const std::string& problem : plan.problems) {
      std::fprintf(stderr, "orvalune: %s\n", problem.c_str());
    }
    return Error{"nothing was rendered: " + std::to_string(plan.problems.size()) +
                 " problems above"};
  }

  // Declared before the render so that its destructor runs after it, on every return below.
  MadeFolder made;
  if (plan.makeFolder) {
    // EEXIST is accepted if the path is now a folder, as when another process made it after the
    // plan. made.path then stays empty and the folder is not removed.
    if (mkdir(options.output.c_str(), 0777) == 0) {
      made.path = options.output;
    } else if (struct stat info{}; errno != EEXIST || stat(options.output.c_str(), &info) != 0 ||
                                   !S_ISDIR(info.st_mode)) {
      return Error{"cannot make the output folder " + Quoted(options.output) + ": " +
                   std::strerror(errno)};
    }
  }
  Status status = Ok();
  if (plan.items.size() == 1) {
    // One input is rendered here, as a render to that file would be.
    RenderOptions one = options;
    one.input = plan.items.front().input;
    one.output = plan.items.front().output;
    status = RunRender(one);
  } else {
    // On 16 cores the default is (16 + 4) / 5 = 4 renders at once; with two items the limit below
    // makes it 2.
    const int jobs = options.jobs > 0 ? options.jobs : DefaultJobs(CoreCount());
    status = RunBatch(options, plan.items, std::min(jobs, static_cast<int>(plan.items.size())));
  }
  return status;
}

}  // namespace

// The order of the tests decides. "clips.mp4/" is a folder by its slash, "clips.mp4" a file even
// with several inputs, and "clips" with one input a folder only if it exists as one. The empty
// output goes first because back() needs a character.
bool RendersIntoFolder(const RenderOptions& options) {
  if (options.output.empty()) return false;
  if (options.output.back() == '/') return true;
  // A video's name is a file's, even where a folder has it.
  if (ChooseMediaFormat(options.output, EncodingChoice{})) return false;
  if (options.inputs.size() > 1) return true;
  struct stat info {};
  return stat(options.output.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

Status RunRenderCommand(const RenderOptions& options) {
  if (!RendersIntoFolder(options)) {
    if (!options.format.empty()) {
      return Error{
          "--format chooses the container of videos written into a folder; for one file, the "
          "extension of -o does (see 'orvalune render --help')",
          2};
    }
    return RunRender(options);
  }
  return RunIntoFolder(options);
}

}  // namespace orvalune::player
