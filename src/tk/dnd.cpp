#include "tk/dnd.hpp"

namespace tk {
namespace {

// tkdnd before 2.7 on X11 resolves the drop target to the toplevel's direct child under the
// pointer and never looks deeper, so a field inside frames cannot take its own drops and a drop
// on an unregistered frame or label is refused. Its position handler is wrapped so that the target
// is the nearest registered widget at or above the one under the pointer instead.
const char* const position_fix = R"tcl(
if {[tk windowingsystem] eq "x11"
    && [package vcompare [package present tkdnd] 2.7] < 0
    && [info procs ::tkdnd::xdnd::_HandleXdndPosition] ne ""
    && [info procs ::tkdnd::xdnd::_HandleXdndPositionAtChild] eq ""} {
  rename ::tkdnd::xdnd::_HandleXdndPosition ::tkdnd::xdnd::_HandleXdndPositionAtChild
  proc ::tkdnd::xdnd::_HandleXdndPosition {drop_target rootX rootY args} {
    set w [winfo containing -displayof $drop_target $rootX $rootY]
    while {$w ne "" && [bind $w <<DropTargetTypes>>] eq ""} {
      set w [winfo parent $w]
    }
    if {$w ne ""} { set drop_target $w }
    tailcall ::tkdnd::xdnd::_HandleXdndPositionAtChild $drop_target $rootX $rootY {*}$args
  }
}
)tcl";

}  // namespace

vantrel::Expected<void, std::string> load_tkdnd(Interp& interp) {
  if (const CallResult loaded = interp.call({"package", "require", "tkdnd"}); !loaded)
    return vantrel::Unexpected(loaded.error());
  // Without the mend drops still work wherever the target is the toplevel's direct child.
  (void)interp.eval(position_fix);
  return {};
}

bool tkdnd_garbles_non_ascii(Interp& interp) {
  const CallResult r = interp.eval(
      "expr {[tk windowingsystem] eq \"x11\""
      " && [package vcompare [package present tkdnd] 2.7] < 0}");
  return r && *r == "1";
}

vantrel::Expected<void, std::string> register_file_drop_target(Interp& interp,
                                                               const std::string& widget,
                                                               const std::string& command) {
  if (const CallResult r = interp.call({"tkdnd::drop_target", "register", widget, "DND_Files"}); !r)
    return vantrel::Unexpected(r.error());
  // tkdnd puts the data, list-quoted, in place of %D. The command's result is the drop action
  // reported back; tkdnd treats anything but an action as a refused drop.
  if (const CallResult r = interp.call({"bind", widget, "<<Drop:DND_Files>>", command + " %D"}); !r)
    return vantrel::Unexpected(r.error());
  return {};
}

void unregister_file_drop_target(Interp& interp, const std::string& widget) {
  (void)interp.call({"bind", widget, "<<Drop:DND_Files>>", ""});
  (void)interp.call({"tkdnd::drop_target", "unregister", widget});
}

}  // namespace tk
