// Any bytes give a value or an empty object, never an exception; an object written in the file's
// form reads back as the same value.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "settings/settings.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const vantrel::Json value = vantrel::parse_settings(bytes);
  const vantrel::Json saved = vantrel::with_outdir(value, "/out/目录");
  for (const vantrel::Os os : {vantrel::Os::posix, vantrel::Os::windows}) {
    // Every string of a parsed value is valid UTF-8, so it has a written form.
    const std::string text = vantrel::settings_text(saved, os).value_or("");
    if (!text.empty() && text.back() == '\n') std::abort();
    if (vantrel::parse_settings(text) != saved) std::abort();
  }
  (void)vantrel::initial_outdir(value);
  return 0;
}
