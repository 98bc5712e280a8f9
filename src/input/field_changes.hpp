// What a drop or a picker decides, as a value: which fields get which text, and which folder to
// remember. The window applies it; deciding needs no window.
#pragma once

#include <optional>
#include <string>

namespace vantrel {

/// The texts of the three fields as they stand.
struct FieldTexts {
  std::string audio, video, outdir;
};

/// What a drop or a picker changes. A field without a new text keeps its own.
struct FieldChanges {
  std::optional<std::string> audio, video, outdir;
  /// The folder to remember across runs (`save_outdir`).
  std::optional<std::string> remember;
  bool operator==(const FieldChanges&) const = default;
};

}  // namespace vantrel
