#include "tk/tk.hpp"

#include <tcl.h>
#include <tk.h>

#include <charconv>
#include <system_error>

#include "platform/system.hpp"
#include "platform/text.hpp"
#include "tk/embedded_fs.hpp"
#include "tk/tcl_text.hpp"

namespace tk {
namespace {

std::string result_of(Tcl_Interp* interp) {
  return to_utf8(Tcl_GetObjResult(interp));
}

// A call's return code with the interpreter's result: the value, or the error message.
CallResult outcome(Tcl_Interp* interp, int rc) {
  if (rc != TCL_OK) return vantrel::Unexpected(result_of(interp));
  return result_of(interp);
}

// Where the script library compiled into the program is served; "" where there is none.
std::string& embedded_root() {
  static std::string root;
  return root;
}

// Why the script library compiled into the program could not be served; "" where it was.
std::string& embedded_failure() {
  static std::string reason;
  return reason;
}

// Tcl loads the system's encoding while it starts (Tcl_FindExecutable), from the folders where it
// would look for its script library outside a program that carries one: TCL_LIBRARY, and "lib"
// and "library" above the program's folder (for C:\vantrel\vantrel_gui.exe, C:\lib\tcl8.6). Tcl is
// brought up first, reading nothing, and told to search nowhere; the encoding is then loaded from
// the program's own library once that is served. An interpreter made before Tcl_FindExecutable
// relies on Tcl 8.6's start-up order (the first interpreter initialises the library, and finding
// the executable then loads the encoding): checked with 8.6.18, and the Windows library test
// fails should another version change it.
void search_no_encodings_until_served() {
  Tcl_DeleteInterp(Tcl_CreateInterp());
  const ObjRef none(Tcl_NewListObj(0, nullptr));
  Tcl_SetEncodingSearchPath(none.get());
}

// Serves the compiled-in script library inside the program's own path, as ".../vantrel_gui.exe/
// lib": no file beside the program (a stray init.tcl or lib/ of an older version) can stand in
// for it. Encodings are then loaded from it, the system's one first.
void use_embedded_library() {
  const std::span<const EmbeddedFile> files = embedded_library();
  const char* program = Tcl_GetNameOfExecutable();
  if (files.empty() || !program) return;
  const std::string root = std::string(program) + "/lib";
  if (const vantrel::Expected<void, std::string> mounted = mount_embedded_files(root, files);
      !mounted) {
    embedded_failure() = mounted.error();
    return;
  }
  embedded_root() = root;
  const ObjRef search(Tcl_NewListObj(0, nullptr));
  Tcl_ListObjAppendElement(nullptr, search.get(), from_utf8(root + "/tcl8.6/encoding"));
  Tcl_SetEncodingSearchPath(search.get());
  Tcl_DString name;
  Tcl_SetSystemEncoding(nullptr, Tcl_GetEncodingNameFromEnvironment(&name));
  Tcl_DStringFree(&name);
}

// Where the program carries its library, the packages, modules and commands that Tcl looks for
// come from it alone. Tcl's start (init.tcl, tm.tcl) adds to its searches the folders TCLLIBPATH
// and the TCL8.n_TM_PATH variables name, "lib" above the program's folder (C:\lib for
// C:\vantrel\vantrel_gui.exe, or the lib of another Tcl installation the program was unpacked
// into) and, on Unix, the package path compiled into Tcl; the first package or module found of
// the highest version would run, msgcat, which Tk asks for, among them. Run after Tcl_Init and
// before Tk_Init: nothing but Tcl's own init.tcl has run by then. A lambda for `apply`, given the
// folder the library is served in. It confines the interpreters the program makes; one that a
// script makes with `interp create` starts with Tcl's own searches (the program makes none).
const char* const confine_to_library = R"tcl({root} {
  set ::auto_path [list $::tcl_library $root]
  set ::tcl_pkgPath {}
  unset -nocomplain ::auto_index ::auto_execs ::tcl::auto_oldpath
  foreach path [::tcl::tm::path list] {
    ::tcl::tm::path remove $path
  }
  ::tcl::tm::roots [list $root]
})tcl";

}  // namespace

void init_library(const char* argv0) {
  if (!embedded_library().empty()) search_no_encodings_until_served();
  Tcl_FindExecutable(argv0);
  library_ready = true;
  use_embedded_library();
}

void use_utf8_system_encoding_if_locale_is_plain() {
  if (vantrel::locale_encoding_is_unset_or_ascii()) Tcl_SetSystemEncoding(nullptr, "utf-8");
}

vantrel::Expected<std::unique_ptr<Interp>, std::string> Interp::create(const Options& options) {
  // A program that carries its library never falls back to one on disk.
  if (!embedded_library().empty() && embedded_root().empty())
    return vantrel::Unexpected(
        "the script library carried inside the program could not be served: " +
        (embedded_failure().empty() ? std::string("the program's own path is unknown")
                                    : embedded_failure()));
  Tcl_Interp* raw = Tcl_CreateInterp();
  auto interp = std::make_unique<Interp>(Key(), raw);
  if (!embedded_root().empty()) {
    interp->set_var("tcl_library", embedded_root() + "/tcl8.6");
    interp->set_var("tk_library", embedded_root() + "/tk8.6");
  } else if (!options.library_folder.empty()) {
    for (const char* lib : {"tcl", "tk"}) {
      const std::string dir = options.library_folder + "/" + lib + "8.6";
      if (vantrel::is_directory(dir)) interp->set_var(std::string(lib) + "_library", dir);
    }
  }
  // Tk names the application, and its window class, after argv0.
  if (!options.app_name.empty()) interp->set_var("argv0", options.app_name);
  if (Tcl_Init(raw) != TCL_OK) return vantrel::Unexpected(result_of(raw));
  if (!embedded_root().empty()) {
    if (const CallResult confined = interp->call({"apply", confine_to_library, embedded_root()});
        !confined)
      return vantrel::Unexpected(confined.error());
  }
  if (options.with_tk && Tk_Init(raw) != TCL_OK) return vantrel::Unexpected(result_of(raw));
  return interp;
}

Interp::~Interp() {
  Tcl_Preserve(interp_);
  Tcl_DeleteInterp(interp_);
  Tcl_Release(interp_);
}

CallResult Interp::call(const std::vector<std::string>& words) {
  std::vector<ObjRef> refs;
  refs.reserve(words.size());
  for (const std::string& w : words) refs.emplace_back(from_utf8(w));
  std::vector<Tcl_Obj*> objs;
  objs.reserve(refs.size());
  for (const ObjRef& r : refs) objs.push_back(r.get());
  return outcome(
      interp_, Tcl_EvalObjv(interp_, static_cast<int>(objs.size()), objs.data(), TCL_EVAL_GLOBAL));
}

std::string Interp::check(const std::vector<std::string>& words) {
  CallResult r = call(words);
  if (!r) throw TclError(r.error());
  return std::move(*r);
}

CallResult Interp::eval(std::string_view script) {
  ObjRef obj(from_utf8(script));
  return outcome(interp_, Tcl_EvalObjEx(interp_, obj.get(), TCL_EVAL_GLOBAL));
}

std::string Interp::get_var(std::string_view name) {
  ObjRef n(from_utf8(name));
  Tcl_Obj* value = Tcl_ObjGetVar2(interp_, n.get(), nullptr, TCL_GLOBAL_ONLY);
  return value ? to_utf8(value) : std::string();
}

void Interp::set_var(std::string_view name, std::string_view value) {
  ObjRef n(from_utf8(name));
  ObjRef v(from_utf8(value));
  if (!Tcl_ObjSetVar2(interp_, n.get(), nullptr, v.get(), TCL_GLOBAL_ONLY | TCL_LEAVE_ERR_MSG))
    throw TclError(result_of(interp_));
}

void Interp::main_loop() {
  Tk_MainLoop();
}

vantrel::Expected<std::uintptr_t, std::string> native_frame(Interp& interp,
                                                            const std::string& window) {
  // "winfo id" creates the window if it does not exist yet; "wm frame" then names the outermost
  // native window around it, as hexadecimal text.
  if (CallResult made = interp.call({"winfo", "id", window}); !made)
    return vantrel::Unexpected(made.error());
  const CallResult frame = interp.call({"wm", "frame", window});
  if (!frame) return vantrel::Unexpected(frame.error());
  std::uintptr_t handle = 0;
  const char* end = frame->data() + frame->size();
  const auto [at, error] =
      std::from_chars(frame->data() + (frame->rfind("0x", 0) == 0 ? 2 : 0), end, handle, 16);
  if (error != std::errc() || at != end) return vantrel::Unexpected("no window handle: " + *frame);
  return handle;
}

std::string x_resources(Interp& interp) {
#if !defined(_WIN32) && !defined(__APPLE__)
  const Tk_Window main = Tk_MainWindow(interp.raw());
  if (!main) return "";
  const char* text = XResourceManagerString(Tk_Display(main));
  return text ? text : "";
#else
  (void)interp;
  return "";
#endif
}

vantrel::Expected<void, std::string> set_icon_photos(
    Interp& interp, const std::string& window,
    const std::vector<std::span<const unsigned char>>& pngs) {
  std::vector<std::string> images;
  // The window manager call takes a copy of the pixels: the images themselves are not kept,
  // whichever way this ends.
  struct Drop {
    Interp& interp;
    std::vector<std::string>& images;
    ~Drop() {
      for (const std::string& image : images) (void)interp.call({"image", "delete", image});
    }
  } drop{interp, images};
  for (const std::span<const unsigned char> png : pngs) {
    // The image data goes in as bytes: a text word would be read as base64 or a file name.
    ObjRef words[] = {ObjRef(Tcl_NewStringObj("image", -1)), ObjRef(Tcl_NewStringObj("create", -1)),
                      ObjRef(Tcl_NewStringObj("photo", -1)), ObjRef(Tcl_NewStringObj("-data", -1)),
                      ObjRef(Tcl_NewByteArrayObj(png.data(), static_cast<int>(png.size())))};
    Tcl_Obj* objv[] = {words[0].get(), words[1].get(), words[2].get(), words[3].get(),
                       words[4].get()};
    const CallResult made =
        outcome(interp.raw(), Tcl_EvalObjv(interp.raw(), 5, objv, TCL_EVAL_GLOBAL));
    if (!made) return vantrel::Unexpected(made.error());
    images.push_back(*made);
  }
  std::vector<std::string> words = {"wm", "iconphoto", window, "-default"};
  words.insert(words.end(), images.begin(), images.end());
  if (const CallResult set = interp.call(words); !set) return vantrel::Unexpected(set.error());
  return {};
}

struct Command::State {
  Handler handler;
  OnFailure on_failure = OnFailure::tcl_error;
  std::string silent_result;
  Tcl_Command token = nullptr;
  bool deleted = false;

  static int invoke(ClientData data, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    auto* self = static_cast<State*>(data);
    std::vector<std::string> args;
    args.reserve(static_cast<std::size_t>(objc > 0 ? objc - 1 : 0));
    for (int i = 1; i < objc; ++i) args.push_back(to_utf8(objv[i]));
    // The one place where a failure of a command's handler ends, as `on_failure` says.
    try {
      Tcl_SetObjResult(interp, from_utf8(self->handler(args)));
      return TCL_OK;
    } catch (const std::exception& e) {
      return self->failed(interp, e.what());
    } catch (...) {
      return self->failed(interp, "unknown C++ exception");
    }
  }

  int failed(Tcl_Interp* interp, const char* message) const {
    if (on_failure == OnFailure::end_silently) {
      Tcl_SetObjResult(interp, from_utf8(silent_result));
      return TCL_OK;
    }
    Tcl_SetObjResult(interp, from_utf8(message));
    return TCL_ERROR;
  }

  static void on_delete(ClientData data) { static_cast<State*>(data)->deleted = true; }
};

Command::Command(Interp& interp, std::string name, Handler handler, OnFailure on_failure,
                 std::string silent_result)
    : interp_(interp), state_(std::make_unique<State>()) {
  state_->handler = std::move(handler);
  state_->on_failure = on_failure;
  state_->silent_result = std::move(silent_result);
  state_->token = Tcl_CreateObjCommand(interp_.raw(), name.c_str(), &State::invoke, state_.get(),
                                       &State::on_delete);
}

Command::~Command() {
  if (!state_->deleted) Tcl_DeleteCommandFromToken(interp_.raw(), state_->token);
}

}  // namespace tk
