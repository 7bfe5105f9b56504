// SPDX-License-Identifier: MIT
#include "hand_off/write_sequence.h"

namespace quarvik::hand_off {

void WriteAndStartActivator(
    platform::Env& env, InstallLocation& location, std::string_view argument,
    const std::function<void(DocumentWriter&)>& write_lines) {
  {
    // The inner block destroys the writer before the activator starts; when `write_lines` or
    // Finish raises, its destructor removes the temporary file.
    DocumentWriter writer(env, location);
    write_lines(writer);
    writer.Finish();
  }
  StartActivator(env, location, argument);
}

}  // namespace quarvik::hand_off
