// `xwdtool convert`: IN OUT, or every input into a folder, several at once.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <map>
#include <memory>
#include <new>

#include "convert_file.h"
#include "exit_codes.h"
#include "input_file.h"
#include "ordered_jobs.h"
#include "picture_names.h"
#include "system_reason.h"
#include "text_escape.h"
#include "tool_commands.h"
#include "usable_cores.h"

namespace xwdtool {

namespace {

constexpr uint32_t mostJobs = 256;

const std::vector<OptionSpec>& convertOptions() {
  static const std::vector<OptionSpec> options = {
      {"output-dir", 'o', "DIR",
       "convert every input into DIR under its own name (XWD files become PNG, images XWD, "
       "unless --format says otherwise)"},
      {"format", 0, "EXT",
       "the kind to write: xwd, png, pam, ppm, pgm or pbm (by default OUT's extension "
       "tells; it must not say otherwise)"},
      {"xwd-version", 0, "V", "the XWD version to write: 7 (the default) or 6"},
      {"version", 0, "V", nullptr},  // the old name of --xwd-version
      {"bits", 0, "N",
       "bits a pixel of XWD output: 1, 4, 8, 16, 24 or 32 (version 6: 1, 4 or 8); by default "
       "8 for up to 256 colours and 32 above, for version 6 the smallest depth that keeps "
       "every colour"},
      {"dither", 0, nullptr, "diffuse the error when an XWD palette must reduce the colours"},
      {"compression", 0, "LEVEL",
       "PNG output: fast, default or best, or zlib's level from 0 to 9 (default 4); smaller "
       "files cost more time"},
      {"jobs", 'j', "N", "with -o, convert N inputs at once (default: the number of cores)"},
      {"quiet", 'q', nullptr, "no warnings, progress or summary; failures are still shown"},
      {"help", 'h', nullptr, "show this help and exit"},
  };
  return options;
}

struct Settings {
  ConvertOptions convert;
  ImageKind format = ImageKind::unknown;  // --format
  bool xwdOnly = false;                   // --bits, --dither or --xwd-version given
  std::string xwdOnlyName;                // the first of them, for the message
  bool pngOnly = false;                   // --compression given
  std::string directory;                  // -o
  bool haveDirectory = false;
  uint32_t jobs = 0;  // 0: the number of cores
  bool quiet = false;
};

// The whole decimal number, up to 999999.
bool parseCount(const std::string& text, uint32_t* value) {
  if (text.empty() || text.size() > 6)
    return false;
  uint32_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9')
      return false;
    n = n * 10 + uint32_t(c - '0');
  }
  *value = n;
  return true;
}

bool validDepth(int32_t version, uint32_t bits) {
  if (bits == 1 || bits == 4 || bits == 8)
    return true;
  return version == 7 && (bits == 16 || bits == 24 || bits == 32);
}

// Reads the options; statusBadFormat with *error for a usage error.
Status readSettings(const ParsedArguments& parsed, Settings* settings, std::string* error) {
  uint32_t bits = 0;
  for (const ParsedOption& option : parsed.options) {
    const std::string& name = option.name;
    const std::string& value = option.value;
    uint32_t number = 0;
    if (name == "xwd-version" || name == "version") {
      if (!parseCount(value, &number) || (number != 7 && number != 6)) {
        *error = "--" + name + " takes 7 or 6";
        return statusBadFormat;
      }
      settings->convert.version = int32_t(number);
    } else if (name == "bits") {
      if (!parseCount(value, &bits) || !validDepth(7, bits)) {
        *error = "--bits takes 1, 4, 8, 16, 24 or 32";
        return statusBadFormat;
      }
    } else if (name == "format") {
      settings->format = kindFromName("." + value);
      if (settings->format == ImageKind::unknown || value.find('.') != std::string::npos) {
        *error = "--format takes xwd, png, pam, ppm, pgm or pbm";
        return statusBadFormat;
      }
    } else if (name == "output-dir") {
      if (value.empty()) {
        *error = "--output-dir needs a folder";
        return statusBadFormat;
      }
      settings->directory = value;
      settings->haveDirectory = true;
    } else if (name == "jobs") {
      if (!parseCount(value, &settings->jobs) || settings->jobs < 1 || settings->jobs > mostJobs) {
        *error = "--jobs takes a number from 1 to " + std::to_string(mostJobs);
        return statusBadFormat;
      }
    } else if (name == "dither") {
      settings->convert.dither = true;
    } else if (name == "compression") {
      settings->pngOnly = true;
      if (value == "fast") {
        settings->convert.compression = pngLevelFast;
      } else if (value == "default") {
        settings->convert.compression = pngLevelDefault;
      } else if (value == "best") {
        settings->convert.compression = pngLevelBest;
      } else if (!parseCount(value, &number) || number > 9) {
        *error = "--compression takes fast, default, best or a level from 0 to 9";
        return statusBadFormat;
      } else {
        settings->convert.compression = int32_t(number);
      }
    } else if (name == "quiet") {
      settings->quiet = true;
    }
    if ((name == "xwd-version" || name == "version" || name == "bits" || name == "dither") &&
        !settings->xwdOnly) {
      settings->xwdOnly = true;
      settings->xwdOnlyName = "--" + name;
    }
  }
  if (bits != 0 && !validDepth(settings->convert.version, bits)) {
    *error = "version 6 files take --bits 1, 4 or 8";
    return statusBadFormat;
  }
  settings->convert.bitsPerPixel = int32_t(bits);
  return statusOk;
}

// The file name without its directory and extension.
std::string stem(const std::string& path) {
  if (path == "-")
    return "stdin";
  const size_t slash = path.rfind('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0)
    name.resize(dot);
  return name;
}

// An input is opened only when its job starts and closed when it ends, so
// that a run holds no more inputs than it has jobs running.
struct Job {
  std::string name;   // as given
  std::string shown;  // for messages
  InputGlance glance;
  Status opened = statusOk;  // of the glance, then of the open
  InputFile input;           // while the job runs
  std::string output;
  ImageKind kind = ImageKind::unknown;
  Status status = statusOk;
  std::string message;
  std::vector<std::string> warnings;
  int outputError = 0;  // errno of a failed write of the output
};

// The usage checks that need no input: statusBadFormat after printing the
// error, with the exit code in *code.
Status checkCommandLine(const Settings& settings, const std::vector<std::string>& files,
                        int* code) {
  std::string error;
  if (!settings.haveDirectory && files.size() != 2)
    error = "convert takes IN OUT, or -o DIR and inputs";
  else if (settings.haveDirectory && files.empty())
    error = "convert -o DIR needs at least one input";
  else if (settings.haveDirectory && std::count(files.begin(), files.end(), "-") > 1)
    error = "standard input (-) can be read only once";
  if (error.empty() && !settings.haveDirectory) {
    const std::string& out = files[1];
    const ImageKind named = kindFromName(out);
    if (settings.format != ImageKind::unknown && named != ImageKind::unknown &&
        named != settings.format)
      error = "--format " + std::string(kindExtension(settings.format)) + " disagrees with " +
              shownName(out) + "; name the output ." + kindExtension(settings.format) +
              " or leave --format out";
    else if (struct stat st; settings.format == ImageKind::unknown && named == ImageKind::unknown &&
                             out != "-" && stat(out.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
      error = shownName(out) + " is a folder: to convert into a folder, give it as -o " +
              shownName(out);
    else if (settings.format == ImageKind::unknown && named == ImageKind::unknown && out != "-")
      error = shownName(out) +
              ": unknown output type (use --format, or .xwd, .png, .pam, .ppm, .pgm or .pbm)";
  }
  if (error.empty())
    return statusOk;
  *code = usageError("convert", error);
  return statusBadFormat;
}

// What needs the inputs open: each output's kind and name, then the refusals
// that would otherwise lose a file. statusBadFormat after printing the
// error, with the exit code in *code.
Status planJobs(const Settings& settings, std::vector<Job>* jobs, int* code) {
  std::map<std::pair<dev_t, ino_t>, size_t> inputs;
  for (size_t k = 0; k < jobs->size(); ++k)
    if ((*jobs)[k].opened == statusOk)
      inputs.emplace(std::make_pair((*jobs)[k].glance.device, (*jobs)[k].glance.inode), k);
  std::map<std::string, size_t> outputs;
  std::string error;
  for (size_t k = 0; k < jobs->size() && error.empty(); ++k) {
    Job& job = (*jobs)[k];
    if (job.opened != statusOk)
      continue;  // its failure is told in its turn
    const ImageKind read = job.glance.kind;
    if (settings.haveDirectory) {
      job.kind = settings.format != ImageKind::unknown ? settings.format : defaultOutputKind(read);
      const bool slash = settings.directory.back() == '/';
      job.output =
          settings.directory + (slash ? "" : "/") + stem(job.name) + "." + kindExtension(job.kind);
    } else {
      job.kind = settings.format != ImageKind::unknown ? settings.format : kindFromName(job.output);
      if (job.kind == ImageKind::unknown)
        job.kind = defaultOutputKind(read);  // standard output: by what is read
    }
    const std::string shownOut = job.output == "-" ? "standard output" : shownName(job.output);
    if (settings.xwdOnly && job.kind != ImageKind::xwd) {
      error = settings.xwdOnlyName + " applies to XWD output only, and " + job.shown +
              " would be written as " + kindExtension(job.kind) + " (" + shownOut + ")";
      break;
    }
    if (settings.pngOnly && job.kind != ImageKind::png) {
      error = "--compression applies to PNG output only, and " + job.shown +
              " would be written as " + kindExtension(job.kind) + " (" + shownOut + ")";
      break;
    }
    if (!settings.haveDirectory)
      continue;
    const auto [first, fresh] = outputs.emplace(job.output, k);
    if (!fresh) {
      error = (*jobs)[first->second].shown + " and " + job.shown + " would both be written as " +
              shownOut;
      break;
    }
    struct stat st;
    if (stat(job.output.c_str(), &st) == 0) {
      const auto same = inputs.find(std::make_pair(st.st_dev, st.st_ino));
      if (same != inputs.end())
        error = shownOut + " would replace the input " + (*jobs)[same->second].shown;
    }
  }
  if (error.empty())
    return statusOk;
  *code = usageError("convert", error);
  return statusBadFormat;
}

Status convertJob(RunContext* context, const XwdModule& module, const Settings& settings,
                  Job* job) {
  if (job->opened == statusOk)
    job->opened = inputOpen(context, job->name, &job->input, &job->message, job->glance.head,
                            job->glance.streamFd);
  job->glance.streamFd = -1;  // the input's now, or closed
  if (job->opened != statusOk) {
    job->status = job->opened;
    return statusOk;
  }
  try {
    job->status = convertFile(context, module, job->input, job->output, job->kind, settings.convert,
                              &job->message, &job->warnings, &job->outputError);
  } catch (const std::bad_alloc&) {
    job->status = statusNoMemory;
    job->message = job->shown + ": " + statusName(statusNoMemory);
  }
  inputClose(context, &job->input);
  return statusOk;
}

}  // namespace

const CommandHelp& convertHelp() {
  static const CommandHelp help{
      "usage: xwdtool convert [OPTION]... IN OUT\n"
      "       xwdtool convert [OPTION]... -o DIR IN...\n",
      "Reads XWD (through the filter module), PNG or Netpbm (P1 to P7) files and\n"
      "writes the kind OUT's extension names: .xwd, .png, .pam, .ppm (or .pnm),\n"
      ".pgm or .pbm. Output is written to a private file and put in place only\n"
      "when complete: a failure or a signal leaves an existing OUT as it was; a\n"
      "symbolic link as OUT is written through to its target. A conversion that\n"
      "loses colours (a palette smaller than the image's colours, alpha composited\n"
      "onto black) says so in a warning. A run of several inputs ends with a line\n"
      "of how many were converted and how many failed.\n",
      convertOptions(),
      "IN may be -: standard input (copied to a private temporary file first);\n"
      "OUT may be -: standard output.\n",
      commonFooter};
  return help;
}

int runConvert(const std::vector<std::string>& args) {
  ParsedArguments parsed;
  std::string error;
  if (parseArguments(args, convertOptions(), &parsed, &error) != statusOk)
    return usageError("convert", error);
  for (const ParsedOption& option : parsed.options) {
    if (option.name == "help") {
      std::fputs(helpText(convertHelp()).c_str(), stdout);
      return exitOk;
    }
  }
  Settings settings;
  if (readSettings(parsed, &settings, &error) != statusOk)
    return usageError("convert", error);
  const std::vector<std::string>& files = parsed.operands;
  int code = exitOk;
  if (checkCommandLine(settings, files, &code) != statusOk)
    return code;
  if (settings.haveDirectory) {
    struct stat st;
    const int why = stat(settings.directory.c_str(), &st) != 0 ? errno
                    : !S_ISDIR(st.st_mode)                     ? ENOTDIR
                                                               : 0;
    if (why != 0) {
      std::fprintf(stderr, "xwdtool: %s: cannot convert into it: %s\n",
                   shownName(settings.directory).c_str(), systemReason(why).c_str());
      return exitUsage;
    }
  }

  RunContext context;
  XwdModule module;
  if (startRun(&context, &module) != statusOk)
    return exitUsage;
  const size_t inputs = settings.haveDirectory ? files.size() : 1;
  std::vector<Job> jobs(inputs);
  for (size_t k = 0; k < inputs; ++k) {
    Job& job = jobs[k];
    job.name = files[k];
    job.shown = job.name == "-" ? "standard input" : shownName(job.name);
    int why = 0;
    job.opened = inputGlance(job.name, &job.glance, &why, &job.message);
    if (!settings.haveDirectory)
      job.output = files[1];
  }
  if (planJobs(settings, &jobs, &code) != statusOk) {
    finishRun(&context, &module);
    return code;
  }

  uint32_t workers = settings.jobs;
  uint32_t cores = 1;
  usableCores(&cores);
  if (workers == 0)
    workers = cores;
  // Conversions at once share the cores: each deflates on its share.
  const uint32_t running = std::min<uint64_t>(workers, jobs.size());
  if (running > 1)
    settings.convert.threads = std::max<uint32_t>(1, cores / running);
  const bool progress = jobs.size() > 1 && !settings.quiet && isatty(STDERR_FILENO);
  const char* clear = progress ? "\r\033[K" : "";
  size_t failed = 0;
  bool outputClosed = false;
  runInOrder(
      jobs.size(), workers, [&](size_t k) { convertJob(&context, module, settings, &jobs[k]); },
      [&](size_t k) {
        const Job& job = jobs[k];
        if (!settings.quiet)
          for (const std::string& warning : job.warnings)
            std::fprintf(stderr, "%sxwdtool: warning: %s\n", clear, warning.c_str());
        // Standard output's reader went away: nothing to tell it or anyone.
        if (job.status != statusOk && job.output == "-" && job.outputError == EPIPE) {
          outputClosed = true;
        } else if (job.status != statusOk) {
          ++failed;
          std::fprintf(stderr, "%sxwdtool: %s\n", clear, job.message.c_str());
        }
        if (progress)
          std::fprintf(stderr, "%s[%zu/%zu] %s", clear, k + 1, jobs.size(), job.shown.c_str());
      });
  if (progress)
    std::fputs(clear, stderr);
  if (jobs.size() > 1 && !settings.quiet)
    std::fprintf(stderr, "xwdtool: %zu converted, %zu failed\n", jobs.size() - failed, failed);
  finishRun(&context, &module);
  return failed > 0 ? exitSomeFailed : outputClosed ? exitOutputClosed : exitOk;
}

}  // namespace xwdtool
