// SPDX-License-Identifier: MIT
// quarvik2005: the command-line host of the Quarvik2005ArcGIS component
// library on the embedded map host.
#include "command_line.h"
#include "commands.h"

int main(int argc, char** argv) {
  quarvik::cli::CommandLine cli;
  quarvik::cli::AddRegistrationCommands(cli);
  quarvik::cli::AddItemsCommand(cli);
  quarvik::cli::AddLayersCommand(cli);
  quarvik::cli::AddHotlinkCommand(cli);
  quarvik::cli::AddSectionCommand(cli);
  quarvik::cli::AddSelectionCommand(cli);
  quarvik::cli::AddDemoCommand(cli);
  return cli.Run(argc, argv);
}
