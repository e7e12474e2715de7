// How xwdtool meets a new user: help and version on standard output with exit
// 0, usage errors on standard error with exit 2, both forms of every option,
// and a man page and bash completion that name what the help names.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "case_names.h"
#include "expect_bytes.h"
#include "tool_fixtures.h"
#include "tool_runner.h"

namespace {

using testsupport::PrintTo;

using tooltest::runTool;
using tooltest::ScratchDir;

// The repository, from this file's own path: tests/tool/ is two below it.
std::string sourcePath(const std::string& relative) {
  // The last match is taken, so a checkout that itself lies below another tests/tool/ still
  // resolves. For /src/x/tests/tool/tool_help_test.cpp and docs/xwdtool.1 the result is
  // /src/x/docs/xwdtool.1. The source tree has to be present when the tests run.
  const std::string self = __FILE__;
  return self.substr(0, self.rfind("/tests/tool/")) + "/" + relative;
}

// A file that cannot be opened gives an empty string, not an error, so a missing file shows up as
// a failed search in the test that reads it.
std::string fileText(const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

struct Shell {
  // Stays -1 for a command that did not exit normally, which no real exit status can equal.
  int code = -1;
  std::string out, err;
};

// What a shell command prints on standard output and error, and its status.
Shell shell(const std::string& command) {
  ScratchDir dir;
  // The redirections are appended to the text, so they apply to its last command only. Pass a
  // single command, or wrap a longer script in bash -c as completions does.
  const int status =
      std::system((command + " >" + dir.path("out") + " 2>" + dir.path("err")).c_str());
  // WEXITSTATUS means something only when WIFEXITED holds. std::system has waited for the command,
  // so both captures are complete when they are read.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, fileText(dir.path("out")),
          fileText(dir.path("err"))};
}

// The long options a help text lists, one a line: "  -o, --output-dir DIR".
std::set<std::string> helpOptions(const std::string& help) {
  std::set<std::string> names;
  // Both alternatives fill the four columns after the indent, with a short option such as "-o, "
  // or with blanks, so a long option counts only at column 6 and one mentioned inside a
  // description is passed over. The name ends at the first other character: "  -o, --output-dir
  // DIR" gives --output-dir.
  const std::regex line("^  (?:-[a-z], |    )(--[a-z][a-z-]*)");
  std::istringstream lines(help);
  // Searching line by line makes ^ mean the start of each line.
  for (std::string text; std::getline(lines, text);) {
    std::smatch found;
    if (std::regex_search(text, found, line))
      names.insert(found[1].str());
  }
  return names;
}

// What the completion offers for the words typed so far, the last being cur.
std::set<std::string> completions(const std::vector<std::string>& words) {
  // Quoting every word keeps an empty one as an array element: {"xwdtool", ""} becomes 'xwdtool'
  // '' here. The single quotes turn into double ones below, because the whole script already sits
  // inside single quotes. Words must therefore hold no quotes or characters that bash expands.
  std::string array;
  for (const std::string& word : words)
    array += " '" + word + "'";
  // Sets by hand the variables bash fills before it calls a completion function, then prints the
  // function's answer from COMPREPLY, one entry a line. COMP_CWORD counts from 0, so the last of
  // three words is 2; words must not be empty, or the subtraction wraps.
  const Shell run = shell("bash -c 'source " + sourcePath("tools/xwdtool/xwdtool.bash-completion") +
                          "; COMP_WORDS=(" + std::regex_replace(array, std::regex("'"), "\"") +
                          "); COMP_CWORD=" + std::to_string(words.size() - 1) +
                          "; _xwdtool; printf \"%s\\n\" \"${COMPREPLY[@]}\"'");
  std::set<std::string> offered;
  // A script that fails to load complains here, instead of looking like a completion with nothing
  // to offer.
  EXPECT_EQ(run.err, "");
  std::istringstream lines(run.out);
  // With an empty COMPREPLY printf still prints one blank line, which must not count as an offer.
  for (std::string text; std::getline(lines, text);)
    if (!text.empty())
      offered.insert(text);
  return offered;
}

// Each help says what - means for its own operands, and only those.
TEST(ToolHelp, GoesToStandardOutputWithExitZero) {
  struct Ask {
    std::vector<std::string> args;
    const char* dash;     // what the help says of -
    const char* unnamed;  // an operand the command does not take
  };
  const char tool[] = "a file may be -: standard input, or as OUT standard\noutput";
  const char info[] = "\nFILE may be -: standard input";
  const char convert[] =
      "\nIN may be -: standard input (copied to a private temporary file first);\n"
      "OUT may be -: standard output.\n";
  const char bench[] = "\nFILE must be a regular file: - (standard input) is refused";
  const Ask asks[] = {{{"--help"}, tool, "\nFILE, IN"},
                      {{"-h"}, tool, "\nFILE, IN"},
                      {{"help"}, tool, "\nFILE, IN"},
                      {{"help", "info"}, info, "OUT"},
                      {{"help", "convert"}, convert, "FILE"},
                      {{"info", "--help"}, info, "OUT"},
                      {{"convert", "-h"}, convert, "FILE"},
                      {{"convert", "a", "--help"}, convert, "FILE"},
                      {{"bench-decode", "--help"}, bench, "may be -"}};
  for (const Ask& ask : asks) {
    const auto run = runTool(ask.args);
    EXPECT_EQ(run.exitCode, 0) << ask.args[0];
    EXPECT_EQ(run.err, "") << ask.args[0];
    EXPECT_EQ(run.out.rfind("usage: xwdtool ", 0), 0u) << run.out;
    EXPECT_NE(run.out.find(ask.dash), std::string::npos) << ask.dash << " in\n" << run.out;
    EXPECT_EQ(run.out.find(ask.unnamed), std::string::npos) << ask.unnamed << " in\n" << run.out;
    for (const char* part :
         {"\nOptions:\n", "\nExit status:\n  0 ", "\n  1 ", "\n  2 ", "\n  128+N "})
      EXPECT_NE(run.out.find(part), std::string::npos) << part << " in\n" << run.out;
  }
}

// Every option of convert with what it takes.
TEST(ToolHelp, ConvertListsEveryOptionWithItsValues) {
  const std::string help = runTool({"help", "convert"}).out;
  for (const char* part :
       {"-o, --output-dir DIR", "--format EXT", "xwd, png, pam, ppm, pgm or pbm", "--xwd-version V",
        "7 (the default) or 6", "--bits N", "1, 4, 8, 16, 24 or 32", "--dither", "-j, --jobs N",
        "-q, --quiet", "-h, --help"})
    EXPECT_NE(help.find(part), std::string::npos) << part << " in\n" << help;
  // The tool still accepts this spelling, as TakeBothFormsOfValue checks. The search does not trip
  // over --xwd-version, where a single hyphen stands before "version".
  EXPECT_EQ(help.find("--version"), std::string::npos) << "the old name stays out of the help";
}

TEST(ToolHelp, VersionIsTheProjects) {
  // The match holds iterators into the string it searched, so that string is static: as a plain
  // local it would be gone when the lambda returns, and found[1] would dangle.
  const std::smatch found = [] {
    static const std::string cmake = fileText(sourcePath("CMakeLists.txt"));
    std::smatch match;
    std::regex_search(cmake, match, std::regex("project\\(xwdfilter VERSION ([0-9.]+)"));
    return match;
  }();
  // Stops before found[1] is used when CMakeLists.txt could not be read or has no such project
  // line.
  ASSERT_TRUE(found.ready() && !found.empty());
  const auto run = runTool({"--version"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, "xwdtool (xwdfilter) " + found[1].str() + "\n");
  // The closing quote is part of the search, so a version 1.2 is not satisfied by a page that says
  // 1.20.
  EXPECT_NE(fileText(sourcePath("docs/xwdtool.1")).find("\"xwdfilter " + found[1].str() + "\""),
            std::string::npos)
      << "the man page names another version";
}

// One refused command line. An argument that is exactly IN, and the word IN in the message, stand
// for the path of an input that exists only once the test runs.
struct UsageCase {
  const char* name;
  std::vector<std::string> args;
  const char* message;  // the first line after "xwdtool: "
};
class ToolUsage : public testing::TestWithParam<UsageCase> {};

// Exit 2, nothing on standard output, the reason and where help is.
TEST_P(ToolUsage, IsRefusedWithExitTwo) {
  const UsageCase& c = GetParam();
  ScratchDir dir;
  tooltest::writeFile(dir.path("in.xwd"), tooltest::smallXwd());
  std::vector<std::string> args;
  // The input is a real, valid file, so a refusal cannot be put down to a missing one.
  for (const std::string& arg : c.args)
    args.push_back(arg == "IN" ? dir.path("in.xwd") : arg);
  const auto run = runTool(args);
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.out, "");
  // Only info and convert point to their own help; {"help", "frob"} gets the general hint. The
  // size check comes first because the no_command case has no args[0].
  const std::string help = args.size() > 0 && (args[0] == "info" || args[0] == "convert")
                               ? "xwdtool " + args[0] + " --help"
                               : "xwdtool --help";
  const std::string message =
      std::regex_replace(c.message, std::regex("\\bIN\\b"), dir.path("in.xwd"));
  // The whole of standard error is compared, so an extra line fails as well as a wrong one.
  EXPECT_EQ(run.err, "xwdtool: " + message + "\nTry '" + help + "' for more information.\n");
  // A refused run leaves the folder as it was, without even a temporary file beside the input.
  EXPECT_EQ(dir.names(), std::vector<std::string>{"in.xwd"});
}

INSTANTIATE_TEST_SUITE_P(
    Table, ToolUsage,
    testing::Values(
        UsageCase{"no_command", {}, "no command"},
        UsageCase{"unknown_command", {"frob"}, "unknown command frob"},
        UsageCase{"help_for_nothing",
                  {"help", "frob"},
                  "help takes one command: info, convert or bench-decode"},
        UsageCase{
            "unknown_option", {"convert", "--bogus", "IN", "o.png"}, "unknown option --bogus"},
        UsageCase{"value_missing", {"convert", "IN", "o.xwd", "--bits"}, "--bits needs a value"},
        UsageCase{
            "value_on_a_flag", {"convert", "--dither=1", "IN", "o.xwd"}, "--dither takes no value"},
        UsageCase{"format_unknown",
                  {"convert", "--format", "jpg", "IN", "o"},
                  "--format takes xwd, png, pam, ppm, pgm or pbm"},
        UsageCase{"extension_unknown",
                  {"convert", "IN", "o.bmp"},
                  "o.bmp: unknown output type (use --format, or .xwd, .png, .pam, .ppm, .pgm or "
                  ".pbm)"},
        UsageCase{"output_a_folder",
                  {"convert", "IN", "/"},
                  "/ is a folder: to convert into a folder, give it as -o /"},
        UsageCase{"format_against_extension",
                  {"convert", "--format", "ppm", "IN", "o.png"},
                  "--format ppm disagrees with o.png; name the output .ppm or leave --format out"},
        UsageCase{"bits_for_png",
                  {"convert", "--bits=8", "IN", "o.png"},
                  "--bits applies to XWD output only, and IN would be written as png (o.png)"},
        UsageCase{"dither_for_ppm",
                  {"convert", "--dither", "IN", "o.ppm"},
                  "--dither applies to XWD output only, and IN would be written as ppm (o.ppm)"},
        UsageCase{"compression_for_xwd",
                  {"convert", "--compression=best", "IN", "o.xwd"},
                  "--compression applies to PNG output only, and IN would be written as xwd "
                  "(o.xwd)"},
        UsageCase{"bits_of_no_version",
                  {"convert", "--xwd-version", "6", "--bits", "16", "IN", "o.xwd"},
                  "version 6 files take --bits 1, 4 or 8"},
        UsageCase{"jobs_zero",
                  {"convert", "-j", "0", "-o", ".", "IN"},
                  "--jobs takes a number from 1 to 256"},
        UsageCase{"standard_input_twice",
                  {"info", "-", "-"},
                  "standard input (-) can be read only once"}),
    testsupport::CaseName());

// Each option given as --name value and --name=value (short: -x value and
// -xvalue), and the old --version after convert, writes the same bytes.
TEST(ToolOptions, TakeBothFormsOfValue) {
  ScratchDir dir;
  ASSERT_TRUE(tooltest::savePng(dir.path("in.png"), tooltest::noiseImage(9, 7)));
  const std::vector<std::vector<std::string>> spellings = {{"--xwd-version", "6", "--bits", "4"},
                                                           {"--xwd-version=6", "--bits=4"},
                                                           {"--version", "6", "--bits", "4"},
                                                           {"--bits=4", "--version=6"}};
  std::vector<std::vector<uint8_t>> written;
  for (size_t k = 0; k < spellings.size(); ++k) {
    // Each spelling writes to its own file, so a run that wrote nothing cannot pass on the output
    // of an earlier one.
    const std::string out = dir.path("out" + std::to_string(k) + ".xwd");
    std::vector<std::string> args{"convert"};
    args.insert(args.end(), spellings[k].begin(), spellings[k].end());
    args.insert(args.end(), {dir.path("in.png"), out});
    const auto run = runTool(args);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    written.push_back(tooltest::readFile(out));
  }
  for (const auto& bytes : written)
    EXPECT_BYTES(bytes, written[0]);
  // The version is the second 32-bit field of the header, bytes 4 to 7 with the most significant
  // first, so byte 7 holds the 6. Equal files alone would not show this, since all four runs could
  // have ignored the option alike.
  EXPECT_EQ(written[0].at(7), 6) << "file_version of a version 6 header";

  // With an output folder the result is named after the input, in.png becoming in.xwd, so each run
  // needs a folder of its own.
  for (const char* folder : {"a", "b", "c"})
    std::filesystem::create_directory(dir.path(folder));
  ASSERT_EQ(runTool({"convert", "-o" + dir.path("a"), "-j2", dir.path("in.png")}).exitCode, 0);
  ASSERT_EQ(runTool({"convert", "--output-dir=" + dir.path("b"), "--jobs=2", dir.path("in.png")})
                .exitCode,
            0);
  // Here the options follow the input and no job count is given, so the comparison with a/in.xwd
  // also shows that neither changes the bytes.
  ASSERT_EQ(runTool({"convert", dir.path("in.png"), "-o", dir.path("c")}).exitCode, 0);
  EXPECT_BYTES(tooltest::readFile(dir.path("a/in.xwd")), tooltest::readFile(dir.path("b/in.xwd")));
  EXPECT_BYTES(tooltest::readFile(dir.path("a/in.xwd")), tooltest::readFile(dir.path("c/in.xwd")));
}

// After --, a name that starts with - is a file.
TEST(ToolOptions, DoubleDashEndsThem) {
  ScratchDir dir;
  tooltest::writeFile(dir.path("-in.xwd"), tooltest::smallXwd());
  tooltest::RunOptions here;
  here.workingDirectory = dir.path("");
  auto run = runTool({"info", "--", "-in.xwd"}, here);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out.rfind("-in.xwd: XWD 7,", 0), 0u) << run.out;
  run = runTool({"convert", "--", "-in.xwd", "-out.png"}, here);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"-in.xwd", "-out.png"}));
  EXPECT_EQ(runTool({"info", "-in.xwd"}, here).exitCode, 2);  // an option without --
}

TEST(ToolManPage, RendersWithoutWarnings) {
  const std::string page = sourcePath("docs/xwdtool.1");
  // -l takes the page as a file instead of looking up an installed one, and -E fixes the output
  // encoding whatever the locale. Standard error is checked besides the status, since a warning
  // need not make the command fail.
  Shell run = shell("man --warnings -E UTF-8 -l " + page);
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_NE(run.out.find("xwdtool - inspect and convert XWD"), std::string::npos) << run.out;
  // -ww turns on all of groff's warnings and -z drops the formatted text, leaving only the
  // complaints.
  run = shell("groff -ww -z -man " + page);
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.err, "");
}

// The help, the man page and the completion name the same options.
TEST(ToolManPage, HelpManPageAndCompletionAgree) {
  const std::string page = fileText(sourcePath("docs/xwdtool.1"));
  for (const std::string command : {"info", "convert"}) {
    const std::set<std::string> help = helpOptions(runTool({command, "--help"}).out);
    // An empty set would let the loop below pass without checking anything.
    ASSERT_FALSE(help.empty()) << command;
    // The page writes each hyphen as \-, so --xwd-version is looked up as \-\-xwd\-version. This
    // check goes one way: an option found only in the page is not noticed, while the completion
    // must match the help exactly.
    for (const std::string& option : help)
      EXPECT_NE(page.find(std::regex_replace(option, std::regex("-"), "\\-")), std::string::npos)
          << option << " is not in the man page";
    std::set<std::string> offered;
    // The last word, --, is the one being completed, so the offers are the long options that
    // helpOptions collects.
    for (const std::string& word : completions({"xwdtool", command, "--"}))
      offered.insert(word);
    EXPECT_EQ(offered, help) << command;
  }
}

// An empty last word stands for a cursor after a space, where nothing typed narrows the choice.
// The sets must match exactly, so a new command or value has to be added here too; the order of
// the offers does not matter.
TEST(ToolCompletion, OffersCommandsAndValues) {
  EXPECT_EQ(completions({"xwdtool", ""}),
            (std::set<std::string>{"info", "convert", "bench-decode", "help", "--help", "-h",
                                   "--version"}));
  EXPECT_EQ(completions({"xwdtool", "convert", "--format", ""}),
            (std::set<std::string>{"xwd", "png", "pam", "ppm", "pgm", "pbm"}));
  EXPECT_EQ(completions({"xwdtool", "convert", "--bits", ""}),
            (std::set<std::string>{"1", "4", "8", "16", "24", "32"}));
  EXPECT_EQ(completions({"xwdtool", "convert", "--xwd-version", ""}),
            (std::set<std::string>{"7", "6"}));
  EXPECT_EQ(completions({"xwdtool", "help", ""}),
            (std::set<std::string>{"info", "convert", "bench-decode"}));
}

}  // namespace
