// The class object the entry point hands out for one public class: it makes
// new objects of that class.
#ifndef QUARVIK_ARCMAP_CLASS_FACTORY_H_
#define QUARVIK_ARCMAP_CLASS_FACTORY_H_

#include <string_view>

#include "arcmap/com_object.h"
#include "arcmap/interfaces.h"
#include "arcmap/library.h"

namespace quarvik::arcmap {

class ClassFactory : public ComObject<IClassFactory> {
 public:
  ClassFactory(const ClassInfo& info, LibraryContext& library)
      : info_(info), library_(library) {}

  // A new object as `iid`, or nullptr (and no object left behind) when the
  // class does not offer that interface. A failing construction raises.
  void* CreateInstance(std::string_view iid) override;

  const ClassInfo& info() const { return info_; }

 private:
  const ClassInfo& info_;
  LibraryContext& library_;
};

}  // namespace quarvik::arcmap

#endif  // QUARVIK_ARCMAP_CLASS_FACTORY_H_
