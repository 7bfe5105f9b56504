// SPDX-License-Identifier: MIT
// The class object the entry point hands out for one public class: it makes
// new objects of that class.
#ifndef QUARVIK_LIBRARY_CLASS_FACTORY_H_
#define QUARVIK_LIBRARY_CLASS_FACTORY_H_

#include <string_view>

#include "library/com_object.h"
#include "library/interfaces.h"
#include "library/library.h"

namespace quarvik::library {

class ClassFactory : public ComObject<IClassFactory> {
 public:
  ClassFactory(const ClassInfo& info, hand_off::ActionContext& library)
      : info_(info), library_(library) {}

  // A new object as `iid`, or nullptr (and no object left behind) when the
  // class does not offer that interface. A failing construction raises.
  void* CreateInstance(std::string_view iid) override;

  const ClassInfo& info() const { return info_; }

 private:
  const ClassInfo& info_;
  hand_off::ActionContext& library_;
};

}  // namespace quarvik::library

#endif  // QUARVIK_LIBRARY_CLASS_FACTORY_H_
