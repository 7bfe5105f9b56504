// SPDX-License-Identifier: MIT
// The subcommands of quarvik2005, one function each (see command_line.h).
// A new command adds its declaration here and one call in main.cc.
#ifndef QUARVIK_APPS_QUARVIK2005_COMMANDS_H_
#define QUARVIK_APPS_QUARVIK2005_COMMANDS_H_

#include "command_line.h"

namespace quarvik::cli {

void AddRegistrationCommands(CommandLine& cli);  // register, unregister
void AddItemsCommand(CommandLine& cli);          // items
void AddLayersCommand(CommandLine& cli);         // layers
void AddHotlinkCommand(CommandLine& cli);        // hotlink
void AddSectionCommand(CommandLine& cli);        // section
void AddSelectionCommand(CommandLine& cli);      // selection
void AddDemoCommand(CommandLine& cli);           // demo

}  // namespace quarvik::cli

#endif  // QUARVIK_APPS_QUARVIK2005_COMMANDS_H_
