// Text between UTF-8 and Tcl's own string form, and references to Tcl objects; used inside tk/
// only.
#pragma once

#include <tcl.h>

#include <string>
#include <string_view>

#include "platform/text.hpp"

namespace tk {

/// Set once Tcl's library is initialised (`init_library`).
inline bool library_ready = false;

/// Initialises Tcl's library where the program has not (its lists and encodings need it, no
/// interpreter).
inline void ensure_library() {
  if (library_ready) return;
  Tcl_FindExecutable(nullptr);
  library_ready = true;
}

inline Tcl_Encoding utf8_encoding() {
  static Tcl_Encoding enc = Tcl_GetEncoding(nullptr, "utf-8");
  return enc;
}

// Tcl's string form equals UTF-8 except for NUL (written C0 80) and characters beyond U+FFFF
// (written as surrogate pairs, whose bytes begin with ED). Text without such bytes is passed as it
// is, which saves a copy of what may be megabytes of a tool's output.
inline std::string to_utf8(const char* tcl, int len) {
  const std::string_view view(tcl, static_cast<std::size_t>(len));
  if (view.find_first_of("\xC0\xED") == std::string_view::npos) return std::string(view);
  Tcl_DString ds;
  Tcl_UtfToExternalDString(utf8_encoding(), tcl, len, &ds);
  std::string out(Tcl_DStringValue(&ds), static_cast<std::size_t>(Tcl_DStringLength(&ds)));
  Tcl_DStringFree(&ds);
  // A surrogate that stands alone has no UTF-8 form.
  return vantrel::valid_utf8(std::move(out));
}

inline std::string to_utf8(Tcl_Obj* obj) {
  int len = 0;
  const char* s = Tcl_GetStringFromObj(obj, &len);
  return to_utf8(s, len);
}

inline Tcl_Obj* from_utf8(std::string_view text) {
  if (text.find_first_of(std::string_view("\0\xF0\xF1\xF2\xF3\xF4", 6)) == std::string_view::npos &&
      !vantrel::first_invalid_utf8(text))
    return Tcl_NewStringObj(text.data(), static_cast<int>(text.size()));
  Tcl_DString ds;
  Tcl_ExternalToUtfDString(utf8_encoding(), text.data(), static_cast<int>(text.size()), &ds);
  Tcl_Obj* obj = Tcl_NewStringObj(Tcl_DStringValue(&ds), Tcl_DStringLength(&ds));
  Tcl_DStringFree(&ds);
  return obj;
}

// Holds a reference to a Tcl object for a scope; moving hands the reference on.
class ObjRef {
 public:
  explicit ObjRef(Tcl_Obj* obj) : obj_(obj) { Tcl_IncrRefCount(obj_); }
  ~ObjRef() {
    if (obj_) Tcl_DecrRefCount(obj_);
  }
  ObjRef(ObjRef&& o) noexcept : obj_(o.obj_) { o.obj_ = nullptr; }
  ObjRef(const ObjRef&) = delete;
  ObjRef& operator=(const ObjRef&) = delete;
  ObjRef& operator=(ObjRef&&) = delete;
  Tcl_Obj* get() const { return obj_; }

 private:
  Tcl_Obj* obj_;
};

}  // namespace tk
