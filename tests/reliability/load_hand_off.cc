// SPDX-License-Identifier: MIT
// One of the load test's writers: hands off COUNT selections into the
// installation at ROOT, numbered FIRST, FIRST+1, ..., each a save of the
// selection of MAP on the real file system with the real activator started.
// Prints "handed_off=N messages=M" when done.
//   usage: quarvik_load_hand_off ROOT MAP FIRST COUNT
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "hand_off/action_context.h"
#include "hand_off/install.h"
#include "map_host/map_session.h"
#include "platform/test_env.h"
#include "selection/frm_insert_selection.h"

int main(int argc, char** argv) {
  if (argc != 5) {
    std::cerr << "usage: quarvik_load_hand_off ROOT MAP FIRST COUNT\n";
    return 2;
  }
  namespace q = quarvik;
  const std::string root = argv[1];
  const long first = std::atol(argv[3]);
  const long count = std::atol(argv[4]);
  const auto session = q::map_host::MapSession::Load(argv[2]);
  q::platform::TestEnv env;
  env.set_run_processes(true);
  q::hand_off::ActionContext context{&env, {}};
  context.location.install_root = root;
  context.location.work_file_path =
      root + std::string(q::hand_off::kWorkFileTail);
  q::selection::frmInsertSelection dialog(context);
  dialog.SetApplication(session->Application());
  for (long i = 0; i < count; ++i) {
    dialog.Show();
    dialog.SetText(q::selection::kSelectionTextBox, std::to_string(first + i));
    dialog.Click(q::selection::kSaveButton);
  }
  std::cout << "handed_off=" << env.process_starts().size()
            << " messages=" << env.messages().size() << std::endl;
  for (const std::string& message : env.messages()) {
    std::cerr << "message: " << message << "\n";
  }
  return 0;
}
