// quarvik2005 hotlink X Y [--button N]: chooses the hotlink tool, then one
// press at device pixel X, Y of the map window.
#include <cstdint>
#include <memory>

#include "action_session.h"
#include "command_line.h"
#include "commands.h"
#include "library/classes.h"
#include "library/interfaces.h"

namespace quarvik::cli {

void AddHotlinkCommand(CommandLine& cli) {
  struct Press {
    int32_t x = 0;
    int32_t y = 0;
    int32_t button = 1;
  };
  auto press = std::make_shared<Press>();
  CLI::App* command = cli.Add(
      "hotlink", "choose the hotlink tool, then one press at device pixel X, Y",
      [&cli, press] {
        return RunAction(cli.options(), library::kProgIdExtMorvaneHotlink,
                         [press](ActionContext& session) {
                           session.ItemAs<library::ITool>()->OnMouseDown(
                               press->button, 0, press->x, press->y);
                         });
      });
  command->add_option("X", press->x, "device pixel, from the left edge")
      ->required();
  command->add_option("Y", press->y, "device pixel, from the top edge")
      ->required();
  command->add_option("--button", press->button,
                      "mouse button: 1 left (default), 2 right, 4 middle");
}

}  // namespace quarvik::cli
