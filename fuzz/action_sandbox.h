// SPDX-License-Identifier: MIT
// An installation for the fuzz targets that run the actions: an install root
// with its Work folder and activator inside the scratch folder, a recording
// platform (processes recorded, not started) and the action context on it,
// plus the checks every action's outcome must pass.
#ifndef QUARVIK_FUZZ_ACTION_SANDBOX_H_
#define QUARVIK_FUZZ_ACTION_SANDBOX_H_

#include <libxml/tree.h>

#include <string>
#include <string_view>
#include <vector>

#include "hand_off/action_context.h"
#include "platform/test_env.h"

namespace quarvik::fuzz {

// A complete document ends with the root's closing tag and its line end.
inline constexpr std::string_view kPreviousDocument =
    "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n<Kalvex>\r\n"
    " <Form FormPage=\"previous\"/>\r\n</Kalvex>\r\n";

class ActionSandbox {
 public:
  ActionSandbox();

  // A fresh platform and the previous document back in the work file.
  void Reset();

  platform::TestEnv& env() { return *env_; }
  hand_off::ActionContext& context() { return context_; }
  const std::string& work_file() const { return work_file_; }
  std::string WorkFileBytes() const;
  // Entries of the Work folder other than the work file.
  std::vector<std::string> Leftovers() const;

  // What every action must leave: at most one message; when the activator
  // was started (once, with `argument`), a complete work file which, with
  // `well_formed`, parses as ISO-8859-1 XML rooted in Kalvex; when it was
  // not, the previous document unchanged; never a temporary file left in
  // Work.
  void CheckOutcome(std::string_view argument, bool well_formed = true) const;

 private:
  std::string root_;
  std::string work_file_;
  std::unique_ptr<platform::TestEnv> env_;
  hand_off::ActionContext context_;
};

// The document parsed with libxml2 as ISO-8859-1, or null when it is not
// well formed. Free it with xmlFreeDoc.
xmlDocPtr ParseDocument(const std::string& bytes);

}  // namespace quarvik::fuzz

#endif  // QUARVIK_FUZZ_ACTION_SANDBOX_H_
