// SPDX-License-Identifier: MIT
#include "library/cls_ext_morvane_hotlink.h"

#include "hotlink/hotlink_action.h"
#include "library/classes.h"
#include "library/frm_resources.h"

namespace quarvik::library {

// Runs the hotlink from the map tool's events. OnCreate stores the application, its document and
// the extension, OnClick stores the document's focus map, and OnMouseDown passes document and map
// on to the hotlink action. The other mouse and key handlers do nothing.
clsExtMorvaneHotlink::clsExtMorvaneHotlink(hand_off::ActionContext& library)
    : CommandObject("Morvane_MorvaneHotlink", "Quarvik2005 Hotlink",
                    kPictureHotLink),
      library_(library) {}

clsExtMorvaneHotlink::~clsExtMorvaneHotlink() {
  // Stored map, document, extension, application: in this order.
  map_.reset();
  document_.reset();
  extension_.Reset();
  application_.reset();
}

void clsExtMorvaneHotlink::OnCreate(std::shared_ptr<host::IHostObject> hook) {
  // Must come first, since both later steps call through application_. If fetching the document
  // raises, FindExtension is not reached and Enabled then raises error 91.
  TakeApplication(hook);
  document_ = host::QueryHost<host::IMxDocument>(application_->Document());
  FindExtension();
}

void clsExtMorvaneHotlink::OnClick() {
  // Without a document from OnCreate the click raises error 91 instead of calling through a null
  // pointer.
  if (!document_) RaiseObjectNotSet();
  // A later change of focus map goes unnoticed until the next click on the tool.
  map_ = document_->FocusMap();
}

int32_t clsExtMorvaneHotlink::Cursor() {
  return PictureHandle(kPictureHotLinkCursor);
}
bool clsExtMorvaneHotlink::Deactivate() { return true; }
bool clsExtMorvaneHotlink::OnContextMenu(int32_t, int32_t) { return false; }
void clsExtMorvaneHotlink::OnDblClick() {}
void clsExtMorvaneHotlink::OnKeyDown(int32_t, int32_t) {}
void clsExtMorvaneHotlink::OnKeyUp(int32_t, int32_t) {}

void clsExtMorvaneHotlink::OnMouseDown(int32_t button, int32_t shift, int32_t x,
                                       int32_t y) {
  // map_ is still null here when no OnClick has run before.
  hotlink::OnMouseDown(library_, application_, {document_, map_}, button, shift,
                       x, y);
}

void clsExtMorvaneHotlink::OnMouseMove(int32_t, int32_t, int32_t, int32_t) {}
void clsExtMorvaneHotlink::OnMouseUp(int32_t, int32_t, int32_t, int32_t) {}
void clsExtMorvaneHotlink::Refresh(int32_t) {}

void clsExtMorvaneHotlink::MorvaneHotlink(
    const std::shared_ptr<host::IFeature>&) {}

host::ComPtr<host::IUnknown> CreateExtMorvaneHotlink(
    hand_off::ActionContext& library) {
  auto tool = MakeComObject<clsExtMorvaneHotlink>(library);
  return host::ComPtr<host::IUnknown>::Adopt(
      static_cast<ICommand*>(tool.Detach()));
}

}  // namespace quarvik::library
