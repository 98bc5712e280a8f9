// A small C++ face over an embedded Tcl/Tk interpreter. All text crosses this boundary as UTF-8;
// Tcl's own string form (which keeps characters beyond U+FFFF as surrogate pairs) never leaves it.
// Commands are called with their words as separate values, never by pasting text into a script.
//
// Two conventions, one for each kind of call: a call that may fail for reasons the caller decides
// about returns its result or Tcl's message (`Interp::call`, and `Expected` everywhere in tk/);
// a call that must succeed, such as building the window's widgets, throws TclError when it does
// not (`Interp::check`, `set_var`, the dialogs and message boxes), and the failure ends the action
// or the start-up that made it, where each way into the program decides what that means.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/expected.hpp"

struct Tcl_Interp;

namespace tk {

/// What a Tcl call returns: its result, or Tcl's error message.
using CallResult = vantrel::Expected<std::string, std::string>;

/// Thrown by `Interp::check` when a Tcl call that must succeed fails.
struct TclError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

/// Initialises Tcl's library once per process (executable name, encodings). Where the program
/// carries its script library, serves it and makes every interpreter use it.
void init_library(const char* argv0);

/// Makes "utf-8" Tcl's system encoding (file names, dialogs) when the locale names no encoding or
/// only ASCII, so that names in any script work whatever the locale.
void use_utf8_system_encoding_if_locale_is_plain();

class Interp {
 public:
  struct Options {
    /// A folder that holds "tcl8.6" and "tk8.6", where their script libraries are taken from
    /// when the program carries none of its own; "" for the installed ones.
    std::string library_folder;
    /// The application's name, from which the toolkit names its window class ("vantrel" gives
    /// the class "Vantrel", which desktops match with the desktop entry); "" for the default.
    std::string app_name;
    /// Whether Tk is loaded as well (it needs a display); without it, Tcl alone.
    bool with_tk = true;
  };
  /// Creates an interpreter with Tcl and Tk loaded. Fails with Tk's own reason (for example when
  /// there is no display).
  static vantrel::Expected<std::unique_ptr<Interp>, std::string> create(const Options& options);
  static vantrel::Expected<std::unique_ptr<Interp>, std::string> create() {
    return create(Options{});
  }
  ~Interp();
  Interp(const Interp&) = delete;
  Interp& operator=(const Interp&) = delete;

  /// Calls one command with the given words; each word reaches it as one value.
  [[nodiscard]] CallResult call(const std::vector<std::string>& words);
  /// Like `call`, but throws TclError on failure and returns the result.
  std::string check(const std::vector<std::string>& words);
  /// Evaluates a script (only the program's own constant scripts) at global level.
  [[nodiscard]] CallResult eval(std::string_view script);

  /// The value of a global variable; "" when it is not set.
  std::string get_var(std::string_view name);
  /// Sets a global variable; throws TclError when Tcl refuses (a trace that fails, say).
  void set_var(std::string_view name, std::string_view value);

  /// Runs the event loop until every main window has been destroyed.
  void main_loop();

  Tcl_Interp* raw() const { return interp_; }

  /// Only `create` makes an interpreter.
  class Key {
    friend class Interp;
    Key() = default;
  };
  Interp(Key, Tcl_Interp* interp) : interp_(interp) {}

 private:
  Tcl_Interp* interp_;
};

/// The native handle of a top-level window (on Windows its HWND, as `wm frame` states it). The
/// window is made to exist first. Fails where the toolkit gives none.
vantrel::Expected<std::uintptr_t, std::string> native_frame(Interp& interp,
                                                            const std::string& window);

/// The X server's resource database as the desktop set it (the RESOURCE_MANAGER property, "" when
/// there is none), read when the toolkit connected; "" where the toolkit does not run on X11.
std::string x_resources(Interp& interp);

/// Makes the PNG images the icon of `window` and of every top-level window made later (`wm
/// iconphoto -default`). Fails, changing nothing, when an image cannot be read or the window
/// manager call fails.
vantrel::Expected<void, std::string> set_icon_photos(
    Interp& interp, const std::string& window,
    const std::vector<std::span<const unsigned char>>& pngs);

/// What an exception from a command's handler becomes; no exception ever crosses into Tcl's C
/// code.
enum class OnFailure {
  /// A Tcl error with the exception's message, for the caller to handle.
  tcl_error,
  /// The command ends silently with `silent_result` as its result: for the program's own actions,
  /// which the toolkit calls from its event loop and which report their failures themselves
  /// where they report any. (Raised into Tk, a failure would show Tk's own error dialog.)
  end_silently,
};

/// A Tcl command backed by a C++ function, removed again when this object is destroyed. The
/// function gets the words after the command name; its result becomes the command's result.
class Command {
 public:
  using Handler = std::function<std::string(const std::vector<std::string>& args)>;
  Command(Interp& interp, std::string name, Handler handler,
          OnFailure on_failure = OnFailure::tcl_error, std::string silent_result = {});
  ~Command();
  Command(const Command&) = delete;
  Command& operator=(const Command&) = delete;

 private:
  struct State;
  Interp& interp_;
  std::unique_ptr<State> state_;
};

/// A global Tcl variable, the text value behind a widget.
class Var {
 public:
  /// The variable `name`, as it stands (it need not exist yet).
  Var(Interp& interp, std::string name) : interp_(&interp), name_(std::move(name)) {}
  std::string get() const { return interp_->get_var(name_); }
  void set(std::string_view value) const { interp_->set_var(name_, value); }
  const std::string& name() const { return name_; }

 private:
  Interp* interp_;
  std::string name_;
};

}  // namespace tk
