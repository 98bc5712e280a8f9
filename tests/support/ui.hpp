// The window of an App as a test sees it: its field texts and its widgets' names.
#pragma once

#include <string>

#include "app/app.hpp"
#include "tk/tk.hpp"

namespace vantrel::testing {

/// The window of the App under test as a test sees it: its field texts and widget names.
struct Ui {
  explicit Ui(tk::Interp& interp, const Widgets& w)
      : audio_var(interp, w.audio_var),
        video_var(interp, w.video_var),
        outdir_var(interp, w.outdir_var),
        status_var(interp, w.status_var),
        audio_entry(w.audio_entry),
        video_entry(w.video_entry),
        outdir_entry(w.outdir_entry),
        merge_btn(w.merge_btn) {}
  tk::Var audio_var, video_var, outdir_var, status_var;
  std::string audio_entry, video_entry, outdir_entry, merge_btn;
};

}  // namespace vantrel::testing
