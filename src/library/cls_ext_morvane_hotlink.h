// SPDX-License-Identifier: MIT
// clsExtMorvaneHotlink: the hotlink map tool. Choosing the tool stores the
// focus map; each mouse press on the map then runs the hotlink over that map.
// It is enabled while the library's extension is.
#ifndef QUARVIK_LIBRARY_CLS_EXT_MORVANE_HOTLINK_H_
#define QUARVIK_LIBRARY_CLS_EXT_MORVANE_HOTLINK_H_

#include <cstdint>
#include <memory>
#include <string>

#include "host/host.h"
#include "library/cls_command_object.h"
#include "library/interfaces.h"
#include "library/library.h"

namespace quarvik::library {

class clsExtMorvaneHotlink
    : public CommandObject<ITool, IClsExtMorvaneHotlink> {
 public:
  explicit clsExtMorvaneHotlink(hand_off::ActionContext& library);
  ~clsExtMorvaneHotlink() override;

  // ICommand (the fixed texts and Enabled are CommandObject's):
  // Keeps the application and, once, its document; finds the extension.
  void OnCreate(std::shared_ptr<host::IHostObject> hook) override;
  // Stores the document's focus map for the presses that follow.
  void OnClick() override;

  // ITool:
  int32_t Cursor() override;
  bool Deactivate() override;
  bool OnContextMenu(int32_t x, int32_t y) override;
  void OnDblClick() override;
  void OnKeyDown(int32_t key_code, int32_t shift) override;
  void OnKeyUp(int32_t key_code, int32_t shift) override;
  // The hotlink; errors end in a message box, never back to the host.
  void OnMouseDown(int32_t button, int32_t shift, int32_t x,
                   int32_t y) override;
  void OnMouseMove(int32_t button, int32_t shift, int32_t x,
                   int32_t y) override;
  void OnMouseUp(int32_t button, int32_t shift, int32_t x, int32_t y) override;
  void Refresh(int32_t device_context) override;

  // _clsExtMorvaneHotlink: does nothing.
  void MorvaneHotlink(const std::shared_ptr<host::IFeature>& feature) override;

 private:
  hand_off::ActionContext& library_;
  std::shared_ptr<host::IMxDocument> document_;
  std::shared_ptr<host::IMap> map_;
};

// A new tool with one reference for the caller.
host::ComPtr<host::IUnknown> CreateExtMorvaneHotlink(
    hand_off::ActionContext& library);

}  // namespace quarvik::library

#endif  // QUARVIK_LIBRARY_CLS_EXT_MORVANE_HOTLINK_H_
