// Saves the settings file over and over, alternating two folders, until it is killed.
#include "settings/settings.hpp"

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  vantrel::Json settings = vantrel::parse_settings(R"({"keep": [1, "二"], "outdir": ""})");
  for (unsigned i = 0;; ++i) {
    settings = vantrel::with_outdir(settings, i % 2 ? argv[3] : argv[2]);
    if (!vantrel::write_settings_file(argv[1], settings, vantrel::Os::posix)) return 1;
  }
}
