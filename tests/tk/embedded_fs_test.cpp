// Files compiled into the program, as Tcl reads them: mounted inside a path that is a file on
// disk, as the program's own library is mounted inside the program.
#include "tk/embedded_fs.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/scratch.hpp"
#include "tk/tk.hpp"

namespace vantrel {
namespace {
namespace fs = std::filesystem;

// Tcl's own script library where the program carries none: the Windows tests name the build's.
#ifdef TCLTK_LIBRARIES
const char* const installed_library = TCLTK_LIBRARIES;
#else
const char* const installed_library = "";
#endif

tk::Interp::Options tcl_only() {
  return {.library_folder = installed_library, .app_name = "", .with_tk = false};
}

// One mount for the whole test program, inside a file of its own process (tests run side by side
// each have one).
class EmbeddedFs : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    program_ = fs::absolute("vantrel embedded program " + testing::process_number() + ".exe");
    std::ofstream(program_) << "a program";
    static const std::string gb2312 = read_installed_encoding("gb2312");
    static const std::string cp936 = read_installed_encoding("cp936");
    static const tk::EmbeddedFile files[] = {
        {"tcl8.6/hello.tcl", "set greeting {你好 from inside}"},
        {"tcl8.6/data/empty.txt", ""},
        {"tcl8.6/data/lines.txt", "one\ntwo\n"},
        {"tcl8.6/encoding/gb2312.enc", gb2312},
        {"tcl8.6/encoding/cp936.enc", cp936},
        {"tk8.6/ttk/theme.tcl", "# a theme"},
    };
    root_ = program_.generic_string() + "/lib";
    mounted_ = tk::mount_embedded_files(root_, files).has_value();
  }
  static void TearDownTestSuite() { fs::remove(program_); }
  // An encoding file of the toolkit's own (a text file), as Tcl reads it, to be served from the
  // mount.
  static std::string read_installed_encoding(const std::string& name) {
    auto interp = tk::Interp::create(tcl_only());
    if (!interp) return "";
    (*interp)->set_var("name", name + ".enc");
    const tk::CallResult text = (*interp)->eval(
        "set f [open [file join [info library] encoding $name]]; set t [read $f]; close $f; set t");
    return text.value_or("");
  }
  void SetUp() override {
    ASSERT_TRUE(mounted_);
    auto created = tk::Interp::create(tcl_only());
    ASSERT_TRUE(created) << created.error();
    interp_ = std::move(*created);
    interp_->set_var("root", root_);
  }
  std::string tcl(const std::string& script) {
    const tk::CallResult r = interp_->eval(script);
    return r ? *r : "error: " + r.error();
  }
  static fs::path program_;
  static std::string root_;
  static bool mounted_;
  std::unique_ptr<tk::Interp> interp_;
};
fs::path EmbeddedFs::program_;
std::string EmbeddedFs::root_;
bool EmbeddedFs::mounted_ = false;

TEST_F(EmbeddedFs, FilesAreReadAndSourcedAsOnDisk) {
  // As any file, in the encoding named (by default the system's, which on Windows is no UTF-8).
  EXPECT_EQ(tcl("source -encoding utf-8 $root/tcl8.6/hello.tcl; set greeting"), "你好 from inside");
  EXPECT_EQ(tcl("set f [open $root/tcl8.6/data/lines.txt]; set t [read $f]; close $f; set t"),
            "one\ntwo\n");
  EXPECT_EQ(tcl("set f [open $root/tcl8.6/data/lines.txt]; gets $f; set l [gets $f]; close $f; "
                "set l"),
            "two");
  EXPECT_EQ(tcl("set f [open $root/tcl8.6/data/empty.txt]; set t [read $f]; close $f; set t"), "");
  EXPECT_EQ(tcl("file size $root/tcl8.6/data/lines.txt"), "8");
  EXPECT_EQ(tcl("list [file isfile $root/tcl8.6/hello.tcl] [file isdirectory $root/tcl8.6] "
                "[file exists $root] [file readable $root/tk8.6/ttk/theme.tcl] "
                "[file writable $root/tcl8.6/hello.tcl]"),
            "1 1 1 1 0");
}

TEST_F(EmbeddedFs, FoldersListTheirFilesAndFolders) {
  EXPECT_EQ(tcl("lsort [glob -tails -directory $root *]"), "tcl8.6 tk8.6");
  EXPECT_EQ(tcl("lsort [glob -tails -directory $root/tcl8.6 *]"), "data encoding hello.tcl");
  EXPECT_EQ(tcl("glob -tails -directory $root/tcl8.6 -types d *"), "data encoding");
  EXPECT_EQ(tcl("glob -tails -directory $root/tcl8.6 -types f *.tcl"), "hello.tcl");
  EXPECT_EQ(tcl("lsort [glob -tails -directory $root */*/*.txt]"),
            "tcl8.6/data/empty.txt tcl8.6/data/lines.txt");
  EXPECT_EQ(tcl("glob -nocomplain -directory $root/tcl8.6 *.none"), "");
}

TEST_F(EmbeddedFs, AMissingFileOrAFolderOpenedAsAFileIsRefusedAsOnDisk) {
  EXPECT_EQ(tcl("catch {open $root/tcl8.6/missing.tcl} m; set ::errorCode"),
            "POSIX ENOENT {no such file or directory}");
  EXPECT_EQ(tcl("list [file exists $root/tcl8.6/missing.tcl] [file exists $root/other]"), "0 0");
  EXPECT_EQ(tcl("catch {open $root/tcl8.6/data} m; lindex $::errorCode 1"), "EISDIR");
  EXPECT_EQ(tcl("catch {open $root/tcl8.6/hello.tcl w} m; lindex $::errorCode 1"), "EACCES");
  EXPECT_NE(tcl("catch {source $root/tcl8.6/missing.tcl} m; set m").find("couldn't read file"),
            std::string::npos);
  // Beside the mount, the disk as it is.
  EXPECT_EQ(tcl("file isfile {" + program_.generic_string() + "}"), "1");
}

// A path Tcl looked at before a later mount covered it is then read from the mount: Tcl is told
// that the mounts changed, and forgets which filesystem the path belonged to.
TEST_F(EmbeddedFs, APathLookedAtBeforeALaterMountIsThenReadFromIt) {
  const std::string second = program_.generic_string() + "/second";
  interp_->set_var("second", second + "/late.tcl");
  // The same object is asked twice: Tcl keeps what it learnt about a path in the object.
  ASSERT_EQ(tcl("file exists $second"), "0");
  static const tk::EmbeddedFile files[] = {{"late.tcl", "set late {from the second mount}"}};
  ASSERT_TRUE(tk::mount_embedded_files(second, files));
  EXPECT_EQ(tcl("file exists $second"), "1");
  EXPECT_EQ(tcl("source $second; set late"), "from the second mount");
  // The first mount is still served.
  EXPECT_EQ(tcl("file isfile $root/tcl8.6/hello.tcl"), "1");
  // A second mount of the same folder is refused, with the reason.
  const auto again = tk::mount_embedded_files(second, files);
  ASSERT_FALSE(again);
  EXPECT_NE(again.error().find("mounted already"), std::string::npos) << again.error();
}

TEST_F(EmbeddedFs, EncodingsAreLoadedFromItOnDemand) {
  const tk::CallResult old = interp_->eval("encoding dirs");
  ASSERT_TRUE(old);
  ASSERT_TRUE(interp_->eval("encoding dirs [list $root/tcl8.6/encoding]"));
  // "中文" in GB 2312 and in code page 936, read by the encoding files served from the mount.
  EXPECT_NE(tcl("lsort [encoding names]").find("cp936"), std::string::npos);
  for (const char* encoding : {"gb2312", "cp936"})
    EXPECT_EQ(tcl(std::string("encoding convertfrom ") + encoding + " \"\\xd6\\xd0\\xce\\xc4\""),
              "中文")
        << encoding;
  ASSERT_TRUE(interp_->call({"encoding", "dirs", *old}));
}

}  // namespace
}  // namespace vantrel
