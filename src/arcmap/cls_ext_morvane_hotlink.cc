/*
 * Implements a map tool whose mouse press starts the hotlink action. OnCreate has to run first,
 * since it takes from the host's hook the document and extension that OnClick and Enabled need.
 * OnClick then stores the focus map, and OnMouseDown hands it on with the application and
 * document.
 */
#include "arcmap/cls_ext_morvane_hotlink.h"

#include "arcmap/classes.h"
#include "hotlink/hotlink_action.h"
#include "platform/error.h"

namespace quarvik::arcmap {
namespace {

constexpr char kCaption[] = "Quarvik2005 Hotlink";
constexpr int32_t kEnabledState = 1;

// Error 91 is what Visual Basic raises when an unset object variable is used; here it means that
// OnCreate has not filled the member.
[[noreturn]] void RaiseNotSet() {
  throw platform::RuntimeError(
      91, {}, "Object variable or With block variable not set");
}

}  // namespace

clsExtMorvaneHotlink::clsExtMorvaneHotlink(LibraryContext& library)
    : library_(library) {}

// Without these resets the members would be released in the reverse order of their declaration.
clsExtMorvaneHotlink::~clsExtMorvaneHotlink() {
  // Stored map, document, extension, application: in this order.
  map_.reset();
  document_.reset();
  extension_.Reset();
  application_.reset();
}

int32_t clsExtMorvaneHotlink::Bitmap() { return 0; }
std::string clsExtMorvaneHotlink::Caption() { return kCaption; }
std::string clsExtMorvaneHotlink::Category() { return "Morvane"; }
bool clsExtMorvaneHotlink::Checked() { return false; }

// Any state other than exactly 1 leaves the tool disabled.
bool clsExtMorvaneHotlink::Enabled() {
  if (!extension_) RaiseNotSet();
  return extension_->State() == kEnabledState;
}

int32_t clsExtMorvaneHotlink::HelpContextID() { return 0; }
std::string clsExtMorvaneHotlink::HelpFile() { return {}; }
std::string clsExtMorvaneHotlink::Message() { return kCaption; }
std::string clsExtMorvaneHotlink::Name() { return "Morvane_MorvaneHotlink"; }
std::string clsExtMorvaneHotlink::Tooltip() { return kCaption; }

// The application comes first because both the document and the extension are reached through it.
void clsExtMorvaneHotlink::OnCreate(std::shared_ptr<IHostObject> hook) {
  application_ = QueryHost<IApplication>(hook);
  document_ = QueryHost<IMxDocument>(application_->Document());
  extension_ = arcmap::QueryInterface<IExtensionConfig>(
      application_->FindExtensionByProgId(kProgIdMorvaneExt));
}

// The map is fixed at this click: if the focus moves to another map, map_ keeps the old one until
// the tool is clicked again.
void clsExtMorvaneHotlink::OnClick() {
  if (!document_) RaiseNotSet();
  map_ = document_->FocusMap();
}

int32_t clsExtMorvaneHotlink::Cursor() { return 0; }
bool clsExtMorvaneHotlink::Deactivate() { return true; }
bool clsExtMorvaneHotlink::OnContextMenu(int32_t, int32_t) { return false; }
void clsExtMorvaneHotlink::OnDblClick() {}
void clsExtMorvaneHotlink::OnKeyDown(int32_t, int32_t) {}
void clsExtMorvaneHotlink::OnKeyUp(int32_t, int32_t) {}

void clsExtMorvaneHotlink::OnMouseDown(int32_t button, int32_t shift, int32_t x,
                                       int32_t y) {
  hotlink::OnMouseDown(*library_.env, library_.location,
                       {application_, document_, map_}, button, shift, x, y);
}

void clsExtMorvaneHotlink::OnMouseMove(int32_t, int32_t, int32_t, int32_t) {}
void clsExtMorvaneHotlink::OnMouseUp(int32_t, int32_t, int32_t, int32_t) {}
void clsExtMorvaneHotlink::Refresh(int32_t) {}

void clsExtMorvaneHotlink::MorvaneHotlink(const std::shared_ptr<IFeature>&) {}

ComPtr<IUnknown> CreateExtMorvaneHotlink(LibraryContext& library) {
  auto tool = MakeComObject<clsExtMorvaneHotlink>(library);
  return ComPtr<IUnknown>::Adopt(static_cast<ICommand*>(tool.Detach()));
}

}  // namespace quarvik::arcmap
