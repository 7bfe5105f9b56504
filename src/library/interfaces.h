// SPDX-License-Identifier: MIT
// The interfaces the library's classes implement for the host, and the class
// factory the entry points hand out. A member that fails raises
// platform::RuntimeError back to the host.
#ifndef QUARVIK_LIBRARY_INTERFACES_H_
#define QUARVIK_LIBRARY_INTERFACES_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "host/component.h"
#include "host/host.h"

namespace quarvik::library {

class ICommand : public virtual host::IUnknown {
 public:
  static constexpr std::string_view kIid = "ICommand";
  // A picture handle: a bitmap of the library's image resources.
  virtual int32_t Bitmap() = 0;
  virtual std::string Caption() = 0;
  virtual std::string Category() = 0;
  virtual bool Checked() = 0;
  virtual bool Enabled() = 0;
  virtual int32_t HelpContextID() = 0;
  virtual std::string HelpFile() = 0;
  virtual std::string Message() = 0;
  virtual std::string Name() = 0;
  virtual std::string Tooltip() = 0;
  // `hook`: the host application object.
  virtual void OnCreate(std::shared_ptr<host::IHostObject> hook) = 0;
  virtual void OnClick() = 0;
};

class ITool : public virtual host::IUnknown {
 public:
  static constexpr std::string_view kIid = "ITool";
  virtual int32_t Cursor() = 0;
  virtual bool Deactivate() = 0;
  virtual bool OnContextMenu(int32_t x, int32_t y) = 0;
  virtual void OnDblClick() = 0;
  virtual void OnKeyDown(int32_t key_code, int32_t shift) = 0;
  virtual void OnKeyUp(int32_t key_code, int32_t shift) = 0;
  virtual void OnMouseDown(int32_t button, int32_t shift, int32_t x,
                           int32_t y) = 0;
  virtual void OnMouseMove(int32_t button, int32_t shift, int32_t x,
                           int32_t y) = 0;
  virtual void OnMouseUp(int32_t button, int32_t shift, int32_t x,
                         int32_t y) = 0;
  virtual void Refresh(int32_t device_context) = 0;
};

class IExtension : public virtual host::IUnknown {
 public:
  static constexpr std::string_view kIid = "IExtension";
  virtual std::string Name() = 0;
  virtual void Startup(const platform::Variant& initialization_data) = 0;
  virtual void Shutdown() = 0;
};

class IExtensionConfig : public virtual host::IUnknown {
 public:
  static constexpr std::string_view kIid = "IExtensionConfig";
  virtual std::string ProductName() = 0;
  virtual std::string Description() = 0;
  virtual int32_t State() = 0;
  virtual void SetState(int32_t state) = 0;
};

class IToolBarDef : public virtual host::IUnknown {
 public:
  static constexpr std::string_view kIid = "IToolBarDef";
  virtual std::string Name() = 0;
  virtual std::string Caption() = 0;
  virtual int32_t ItemCount() = 0;
  virtual void GetItemInfo(int32_t pos, host::IItemDef& item_def) = 0;
};

class IMenuDef : public virtual host::IUnknown {
 public:
  static constexpr std::string_view kIid = "IMenuDef";
  virtual std::string Name() = 0;
  virtual std::string Caption() = 0;
  virtual int32_t ItemCount() = 0;
  virtual void GetItemInfo(int32_t pos, host::IItemDef& item_def) = 0;
};

// A marker: the menu is a top-level menu.
class IRootLevelMenu : public virtual host::IUnknown {
 public:
  static constexpr std::string_view kIid = "IRootLevelMenu";
};

class IEnumFeature : public virtual host::IUnknown {
 public:
  static constexpr std::string_view kIid = "IEnumFeature";
  // The next feature, or empty at the end.
  virtual std::shared_ptr<host::IFeature> Next() = 0;
  virtual void Reset() = 0;
};

// The enumerator's own interface.
class IClsEnumFeatureClass : public virtual host::IUnknown {
 public:
  static constexpr std::string_view kIid = "_clsEnumFeatureClass";
  virtual void Create(
      const std::shared_ptr<host::ISelectionSet>& selection_set) = 0;
};

// The hotlink tool's own interface.
class IClsExtMorvaneHotlink : public virtual host::IUnknown {
 public:
  static constexpr std::string_view kIid = "_clsExtMorvaneHotlink";
  virtual void MorvaneHotlink(
      const std::shared_ptr<host::IFeature>& feature) = 0;
};

// The own interfaces of the definition classes and the dialog commands:
// they have no members.
class IClsMorvaneExt : public virtual host::IUnknown {
 public:
  static constexpr std::string_view kIid = "_clsMorvaneExt";
};
class IClsExtToolBar : public virtual host::IUnknown {
 public:
  static constexpr std::string_view kIid = "_clsExtToolBar";
};
class IClsExtMenuBar : public virtual host::IUnknown {
 public:
  static constexpr std::string_view kIid = "_clsExtMenuBar";
};
class IClsExtSelectByLine : public virtual host::IUnknown {
 public:
  static constexpr std::string_view kIid = "_clsExtSelectByLine";
};
class IClsExtInsertSelection : public virtual host::IUnknown {
 public:
  static constexpr std::string_view kIid = "_clsExtInsertSelection";
};

class IClassFactory : public virtual host::IUnknown {
 public:
  static constexpr std::string_view kIid = "IClassFactory";
  // A new object as interface `iid` (one reference for the caller), or
  // nullptr when the class does not offer it.
  virtual void* CreateInstance(std::string_view iid) = 0;
};

}  // namespace quarvik::library

#endif  // QUARVIK_LIBRARY_INTERFACES_H_
