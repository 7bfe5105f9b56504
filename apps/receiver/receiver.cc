// SPDX-License-Identifier: MIT
#include "receiver/receiver.h"

#include <exception>
#include <optional>
#include <string_view>

#include "receiver/document_summary.h"
#include "receiver/request_store.h"

namespace quarvik::receiver {
namespace {

// What the activator's one word asks of Morvane.
std::string_view Meaning(std::string_view word) {
  // The match is exact, letter case included. The result is only wording for the report: an
  // unknown word does not by itself make Receive reject the request.
  if (word == "Kalvex") return "hotlink";
  if (word == "F6") return "section from line";
  if (word == "F7") return "save selection";
  return "not a word Morvane knows";
}

std::string Numbered(int number) {
  std::string digits = std::to_string(number);
  // Pads to at least four digits: 7 gives "0007", while 12345 stays as it is.
  if (digits.size() < 4) digits.insert(0, 4 - digits.size(), '0');
  return digits;
}

std::string ElementLine(const ElementInfo& element) {
  std::string line = "  " + element.name;
  for (const auto& [name, value] : element.attributes) {
    line += " " + name + "=\"" + value + "\"";
  }
  if (!element.text.empty()) line += ": " + element.text;
  return line + "\n";
}

std::string FormLines(const ElementInfo& form,
                      const std::optional<std::string>& database) {
  std::string line = "  Morvane opens form page " +
                     form.Attribute("FormPage").value_or("(none)") +
                     ", relation " +
                     form.Attribute("FormRelation").value_or("(none)");
  if (database) line += ", database " + *database;
  line += "\n  where " + form.Attribute("FormWhere").value_or("(no condition)");
  return line + "\n";
}

// The reason the summary's document cannot be handed on, or nullopt.
std::optional<std::string> Refusal(const DocumentSummary& summary) {
  // Judged first, because a parse that broke off can leave the root or the form unset, and the
  // later reasons would then hide the real one.
  if (!summary.well_formed) return "not well-formed XML: " + summary.error;
  if (summary.root != "Kalvex") {
    return "the root element is <" + summary.root + ">, not <Kalvex>";
  }
  if (!summary.form) return "no Form element: nothing to open";
  return std::nullopt;
}

}  // namespace

std::filesystem::path InstallRootOf(const std::filesystem::path& program) {
  // Drops the file name and then its folder: /srv/demo/bin/Tondrake.Exe gives /srv/demo.
  return program.parent_path().parent_path();
}

ReceiveOutcome Receive(const std::filesystem::path& install_root,
                       const std::vector<std::string>& arguments) {
  const std::string word = arguments.size() == 1 ? arguments[0] : "";
  const std::filesystem::path work_file =
      install_root / "Work" / "Quarvik2005.shl";
  ReceiveOutcome outcome;
  try {
    RequestStore store(install_root / "Received");
    std::optional<std::string> refusal;
    // Set before the document is looked at, so a wrong argument count stays the reason given; the
    // document is still summarised for the report.
    if (arguments.size() != 1) refusal = "expected exactly one argument";
    std::optional<DocumentSummary> summary;
    const KeptRequest kept =
        store.Keep(work_file, word, [&](const std::filesystem::path& copy) {
          // Reads the copy handed in by the store, not the work file itself, so the report
          // describes what was kept. The code below dereferences `summary` once `copied` is set,
          // and so relies on Keep having run this function for every copied file.
          summary = SummarizeDocument(copy, kElementsShown);
          if (!refusal) refusal = Refusal(*summary);
          return refusal.has_value();
        });

    // A reference into `outcome`, so whatever was written before an exception is still there when
    // the catch block appends to it.
    std::string& report = outcome.report;
    report = "request " + Numbered(kept.number) + ": Tondrake.Exe ";
    if (arguments.size() == 1) {
      report += word + " (" + std::string(Meaning(word)) + ")\n";
    } else {
      report += "with " + std::to_string(arguments.size()) + " arguments\n";
    }

    if (!kept.copied) {
      if (!refusal) refusal = "no work file at " + work_file.string();
    } else {
      report += "  kept as " + kept.copy.filename().string() + ": " +
                std::to_string(kept.lines) + " lines, " +
                std::to_string(kept.bytes) + " bytes\n";
      if (summary->well_formed) {
        for (const ElementInfo& element : summary->shown) {
          if (element.name != "Form") report += ElementLine(element);
        }
        // With 12 elements and 5 of them shown, this says "... 7 more"; the counts after it cover
        // all 12, Form elements included.
        if (summary->element_count > summary->shown.size()) {
          report +=
              "  ... " +
              std::to_string(summary->element_count - summary->shown.size()) +
              " more; in all:";
          for (const auto& [name, count] : summary->counts) {
            report += " " + name + " " + std::to_string(count);
          }
          report += "\n";
        }
        if (summary->form) {
          std::optional<std::string> database;
          for (const ElementInfo& element : summary->shown) {
            // The last DB element among those shown decides; one without a DB attribute clears an
            // earlier name.
            if (element.name == "DB") database = element.Attribute("DB");
          }
          report += FormLines(*summary->form, database);
        }
      }
    }
    report += refusal ? "  rejected: " + *refusal + "\n" : "  accepted\n";
    report += "\n";
    // A wrong argument count has its own status, which takes precedence over any fault in the
    // document.
    outcome.exit_status =
        arguments.size() != 1 ? kBadUsage : (refusal ? kRejected : kAccepted);
    // Logged last, so that the entry carries the verdict. If this throws, the catch block turns
    // even an accepted request into kRejected.
    store.AppendLog(report);
  } catch (const std::exception& error) {
    outcome.report +=
        std::string("  cannot keep the request: ") + error.what() + "\n\n";
    // Kept apart from the report so that main can print the failure even when the report itself is
    // held back.
    outcome.failure = std::string("cannot keep the request: ") + error.what();
    outcome.exit_status = kRejected;
  }
  return outcome;
}

}  // namespace quarvik::receiver
