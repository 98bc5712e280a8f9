#include "tk/tk.hpp"

#include <tcl.h>
#include <tk.h>

#include "platform/system.hpp"
#include "platform/text.hpp"

namespace tk {
namespace {

Tcl_Encoding utf8_encoding() {
  static Tcl_Encoding enc = Tcl_GetEncoding(nullptr, "utf-8");
  return enc;
}

// Tcl's string form equals UTF-8 except for NUL (written C0 80) and characters beyond U+FFFF
// (written as surrogate pairs, whose bytes begin with ED). Text without such bytes is passed as it
// is, which saves a copy of what may be megabytes of a tool's output.
std::string to_utf8(const char* tcl, int len) {
  const std::string_view view(tcl, static_cast<std::size_t>(len));
  if (view.find_first_of("\xC0\xED") == std::string_view::npos) return std::string(view);
  Tcl_DString ds;
  Tcl_UtfToExternalDString(utf8_encoding(), tcl, len, &ds);
  std::string out(Tcl_DStringValue(&ds), static_cast<std::size_t>(Tcl_DStringLength(&ds)));
  Tcl_DStringFree(&ds);
  return out;
}

std::string to_utf8(Tcl_Obj* obj) {
  int len = 0;
  const char* s = Tcl_GetStringFromObj(obj, &len);
  return to_utf8(s, len);
}

Tcl_Obj* from_utf8(std::string_view text) {
  if (text.find_first_of(std::string_view("\0\xF0\xF1\xF2\xF3\xF4", 6)) == std::string_view::npos &&
      !vantrel::first_invalid_utf8(text))
    return Tcl_NewStringObj(text.data(), static_cast<int>(text.size()));
  Tcl_DString ds;
  Tcl_ExternalToUtfDString(utf8_encoding(), text.data(), static_cast<int>(text.size()), &ds);
  Tcl_Obj* obj = Tcl_NewStringObj(Tcl_DStringValue(&ds), Tcl_DStringLength(&ds));
  Tcl_DStringFree(&ds);
  return obj;
}

// Holds a reference to a Tcl object for a scope.
class ObjRef {
 public:
  explicit ObjRef(Tcl_Obj* obj) : obj_(obj) { Tcl_IncrRefCount(obj_); }
  ~ObjRef() { Tcl_DecrRefCount(obj_); }
  ObjRef(const ObjRef&) = delete;
  ObjRef& operator=(const ObjRef&) = delete;
  Tcl_Obj* get() const { return obj_; }

 private:
  Tcl_Obj* obj_;
};

std::string result_of(Tcl_Interp* interp) {
  return to_utf8(Tcl_GetObjResult(interp));
}

}  // namespace

void init_library(const char* argv0) {
  Tcl_FindExecutable(argv0);
}

void use_utf8_system_encoding_if_locale_is_plain() {
  if (vantrel::locale_encoding_is_unset_or_ascii()) Tcl_SetSystemEncoding(nullptr, "utf-8");
}

std::unique_ptr<Interp> Interp::create(std::string& error, const Options& options) {
  Tcl_Interp* raw = Tcl_CreateInterp();
  auto interp = std::make_unique<Interp>(Key(), raw);
  if (!options.library_folder.empty()) {
    for (const char* lib : {"tcl", "tk"}) {
      const std::string dir = options.library_folder + "/" + lib + "8.6";
      if (vantrel::is_directory(dir)) interp->set_var(std::string(lib) + "_library", dir);
    }
  }
  // Tk names the application, and its window class, after argv0.
  if (!options.app_name.empty()) interp->set_var("argv0", options.app_name);
  if (Tcl_Init(raw) != TCL_OK || Tk_Init(raw) != TCL_OK) {
    error = result_of(raw);
    return nullptr;
  }
  return interp;
}

Interp::~Interp() {
  Tcl_Preserve(interp_);
  Tcl_DeleteInterp(interp_);
  Tcl_Release(interp_);
}

CallResult Interp::call(const std::vector<std::string>& words) {
  std::vector<Tcl_Obj*> objs;
  objs.reserve(words.size());
  for (const std::string& w : words) {
    objs.push_back(from_utf8(w));
    Tcl_IncrRefCount(objs.back());
  }
  const int rc = Tcl_EvalObjv(interp_, static_cast<int>(objs.size()), objs.data(), TCL_EVAL_GLOBAL);
  for (Tcl_Obj* o : objs) Tcl_DecrRefCount(o);
  return {rc == TCL_OK, result_of(interp_)};
}

std::string Interp::check(const std::vector<std::string>& words) {
  CallResult r = call(words);
  if (!r.ok) throw TclError(r.text);
  return r.text;
}

CallResult Interp::eval(std::string_view script) {
  ObjRef obj(from_utf8(script));
  const int rc = Tcl_EvalObjEx(interp_, obj.get(), TCL_EVAL_GLOBAL);
  return {rc == TCL_OK, result_of(interp_)};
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

std::uintptr_t native_frame(Interp& interp, const std::string& window) {
  // "winfo id" creates the window if it does not exist yet; "wm frame" then names the outermost
  // native window around it, as hexadecimal text.
  if (!interp.call({"winfo", "id", window}).ok) return 0;
  const CallResult frame = interp.call({"wm", "frame", window});
  if (!frame.ok) return 0;
  try {
    return static_cast<std::uintptr_t>(std::stoull(frame.text, nullptr, 16));
  } catch (const std::exception&) {
    return 0;
  }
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

bool set_icon_photos(Interp& interp, const std::string& window,
                     const std::vector<std::span<const unsigned char>>& pngs) {
  std::vector<std::string> images;
  for (const std::span<const unsigned char> png : pngs) {
    // The image data goes in as bytes: a text word would be read as base64 or a file name.
    ObjRef words[] = {ObjRef(Tcl_NewStringObj("image", -1)), ObjRef(Tcl_NewStringObj("create", -1)),
                      ObjRef(Tcl_NewStringObj("photo", -1)), ObjRef(Tcl_NewStringObj("-data", -1)),
                      ObjRef(Tcl_NewByteArrayObj(png.data(), static_cast<int>(png.size())))};
    Tcl_Obj* objv[] = {words[0].get(), words[1].get(), words[2].get(), words[3].get(),
                       words[4].get()};
    if (Tcl_EvalObjv(interp.raw(), 5, objv, TCL_EVAL_GLOBAL) != TCL_OK) {
      for (const std::string& image : images) interp.call({"image", "delete", image});
      return false;
    }
    images.push_back(result_of(interp.raw()));
  }
  std::vector<std::string> words = {"wm", "iconphoto", window, "-default"};
  words.insert(words.end(), images.begin(), images.end());
  const bool set = interp.call(words).ok;
  // The window manager call takes a copy of the pixels: the images themselves are not kept.
  for (const std::string& image : images) interp.call({"image", "delete", image});
  return set;
}

struct Command::State {
  Handler handler;
  Tcl_Command token = nullptr;
  bool deleted = false;

  static int invoke(ClientData data, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    auto* self = static_cast<State*>(data);
    std::vector<std::string> args;
    args.reserve(static_cast<std::size_t>(objc > 0 ? objc - 1 : 0));
    for (int i = 1; i < objc; ++i) args.push_back(to_utf8(objv[i]));
    try {
      const std::string result = self->handler(args);
      Tcl_SetObjResult(interp, from_utf8(result));
      return TCL_OK;
    } catch (const std::exception& e) {
      Tcl_SetObjResult(interp, from_utf8(e.what()));
    } catch (...) {
      Tcl_SetObjResult(interp, Tcl_NewStringObj("unknown C++ exception", -1));
    }
    return TCL_ERROR;
  }

  static void on_delete(ClientData data) { static_cast<State*>(data)->deleted = true; }
};

Command::Command(Interp& interp, std::string name, Handler handler)
    : interp_(interp), state_(std::make_unique<State>()) {
  state_->handler = std::move(handler);
  state_->token = Tcl_CreateObjCommand(interp_.raw(), name.c_str(), &State::invoke, state_.get(),
                                       &State::on_delete);
}

Command::~Command() {
  if (!state_->deleted) Tcl_DeleteCommandFromToken(interp_.raw(), state_->token);
}

Var::Var(Interp& interp, std::string name, std::string_view initial)
    : interp_(&interp), name_(std::move(name)) {
  interp_->set_var(name_, initial);
}

}  // namespace tk
