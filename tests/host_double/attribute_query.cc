// SPDX-License-Identifier: MIT
#include "attribute_query.h"

#include <cctype>
#include <charconv>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "platform/error.h"

namespace quarvik::testing {

// Turns an attribute condition into a tree of nodes and tests rows against it in SQL's
// three-valued logic. Parse runs a recursive-descent Parser once and resolves field names to
// positions on the way, so a row has to deliver values by position alone. Matches then walks the
// tree through Evaluate, which fetches values from the row callback, and turns an unknown result
// into false at the root. Text that cannot be read and comparisons of unlike kinds both end in
// Raise, the first while parsing, the second while matching.
enum class Compare {
  kEqual,
  kNotEqual,
  kLess,
  kLessOrEqual,
  kGreater,
  kGreaterOrEqual
};

// One node of the condition: a comparison of a field with a literal, a null
// test of a field, or NOT, AND, OR of its operands.
struct AttributeQuery::Node {
  // Decides which members count: field for kCompare and kIsNull, compare and literal for kCompare,
  // one operand for kNot, two for kAnd and kOr.
  enum Kind { kCompare, kIsNull, kNot, kAnd, kOr } kind = kCompare;
  // A position in the fields given to Parse; it stays -1 in NOT, AND and OR nodes.
  int32_t field = -1;
  Compare compare = Compare::kEqual;
  // The order of the alternatives must match Comparable's result, since Evaluate tells numbers
  // from texts by index().
  std::variant<double, std::string> literal;
  bool negated = false;  // IS NOT NULL
  std::vector<std::shared_ptr<const Node>> operands;
};

namespace {

using Node = AttributeQuery::Node;

// E_FAIL, the number a host gives a condition it cannot take.
constexpr int32_t kHostFailure = static_cast<int32_t>(0x80004005u);

[[noreturn]] void Raise(std::string description) {
  throw platform::RuntimeError(kHostFailure, "HostDouble",
                               std::move(description));
}

// `keyword` must be given in upper case, as only `word` is converted: "or" matches "OR".
bool SameWord(std::string_view word, std::string_view keyword) {
  if (word.size() != keyword.size()) return false;
  for (size_t i = 0; i < word.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(word[i])) != keyword[i]) {
      return false;
    }
  }
  return true;
}

// Bytes from 0x80 up count as letters, so a UTF-8 name such as Straße is read as one word without
// quotes.
bool IsNameByte(char c, bool first) {
  const auto byte = static_cast<unsigned char>(c);
  return byte >= 0x80 || std::isalpha(byte) || c == '_' ||
         (!first && std::isdigit(byte));
}

// Or calls And, And calls Not and Not calls Primary, so the tightest binding is read deepest. at_
// is the one state that moves. The text and the fields are borrowed and must outlive the parser.
class Parser {
 public:
  Parser(std::string_view text, const host::IFields& fields)
      : text_(text), fields_(fields) {}

  std::shared_ptr<const Node> Whole() {
    auto root = Or();
    SkipSpace();
    // A complete condition may still leave text behind: "depth = 1)" stops before the ')' and
    // fails here.
    if (at_ < text_.size()) Fail("unexpected '" + Rest() + "'");
    return root;
  }

 private:
  // Groups from the left: a OR b OR c becomes (a OR b) OR c. A failed Keyword puts at_ back, so
  // the loop ends without consuming what follows.
  std::shared_ptr<const Node> Or() {
    auto left = And();
    while (Keyword("OR")) left = Joined(Node::kOr, left, And());
    return left;
  }
  std::shared_ptr<const Node> And() {
    auto left = Not();
    while (Keyword("AND")) left = Joined(Node::kAnd, left, Not());
    return left;
  }
  // Binds tighter than AND: "not depth > 10 and fid = 7" negates the first comparison alone.
  // Calling itself lets NOT be repeated.
  std::shared_ptr<const Node> Not() {
    if (!Keyword("NOT")) return Primary();
    auto node = std::make_shared<Node>();
    node->kind = Node::kNot;
    node->operands = {Not()};
    return node;
  }
  std::shared_ptr<const Node> Primary() {
    if (Symbol("(")) {
      // Parentheses start again at the loosest level, so an OR inside them is grouped before an
      // AND outside.
      auto inner = Or();
      if (!Symbol(")")) Fail("a ')' is missing");
      return inner;
    }
    auto node = std::make_shared<Node>();
    node->field = Field();
    if (Keyword("IS")) {
      node->kind = Node::kIsNull;
      node->negated = Keyword("NOT");
      if (!Keyword("NULL")) Fail("IS takes NULL or NOT NULL");
      return node;
    }
    node->compare = Operator();
    node->literal = Literal();
    return node;
  }

  static std::shared_ptr<const Node> Joined(Node::Kind kind,
                                            std::shared_ptr<const Node> left,
                                            std::shared_ptr<const Node> right) {
    auto node = std::make_shared<Node>();
    node->kind = kind;
    node->operands = {std::move(left), std::move(right)};
    return node;
  }

  int32_t Field() {
    SkipSpace();
    std::string name;
    if (at_ < text_.size() && text_[at_] == '"') {
      const size_t close = text_.find('"', at_ + 1);
      if (close == std::string_view::npos) Fail("a quoted name is not closed");
      // A quoted name is taken as it stands up to the next quote; a doubled quote has no special
      // meaning here, unlike in a text literal.
      name = std::string(text_.substr(at_ + 1, close - at_ - 1));
      at_ = close + 1;
    } else {
      name = Word();
      if (name.empty()) Fail("a field name is missing at '" + Rest() + "'");
    }
    const int32_t field = fields_.FindField(name);
    if (field < 0) Fail("there is no field '" + name + "'");
    return field;
  }

  Compare Operator() {
    static constexpr struct {
      const char* symbol;
      Compare compare;
    } kOperators[] = {
        {"<>", Compare::kNotEqual},    {"!=", Compare::kNotEqual},
        {"<=", Compare::kLessOrEqual}, {">=", Compare::kGreaterOrEqual},
        {"=", Compare::kEqual},        {"<", Compare::kLess},
        {">", Compare::kGreater}};
    // The two-character symbols stand first in the table: were "<" tried before "<=", "<= 5" would
    // leave "= 5" for Literal to fail on.
    for (const auto& o : kOperators) {
      if (Symbol(o.symbol)) return o.compare;
    }
    Fail("a comparison is missing at '" + Rest() + "'");
  }

  std::variant<double, std::string> Literal() {
    SkipSpace();
    if (at_ < text_.size() && text_[at_] == '\'') {
      std::string text;
      for (++at_; at_ < text_.size(); ++at_) {
        if (text_[at_] != '\'') {
          text += text_[at_];
        } else if (at_ + 1 < text_.size() && text_[at_ + 1] == '\'') {
          // A doubled quote stands for one quote within the text: 'B''2' gives B'2.
          text += '\'';
          ++at_;
        } else {
          ++at_;
          return text;
        }
      }
      Fail("a text is not closed");
    }
    double number = 0;
    const char* begin = text_.data() + at_;
    const char* end = text_.data() + text_.size();
    const auto [ptr, error] = std::from_chars(begin, end, number);
    // A name byte right after the digits is refused, so "1x" fails as a whole instead of being
    // read as 1 with x left over.
    if (error != std::errc() || (ptr < end && IsNameByte(*ptr, false))) {
      Fail("a number or a 'text' is missing at '" + Rest() + "'");
    }
    at_ += static_cast<size_t>(ptr - begin);
    return number;
  }

  std::string Word() {
    SkipSpace();
    const size_t start = at_;
    while (at_ < text_.size() && IsNameByte(text_[at_], at_ == start)) ++at_;
    return std::string(text_.substr(start, at_ - start));
  }
  // Compares a whole word, so a name that merely begins with OR is not taken for the keyword. On a
  // mismatch at_ goes back, and the word can be read again as a field name.
  bool Keyword(std::string_view keyword) {
    const size_t saved = at_;
    if (SameWord(Word(), keyword)) return true;
    at_ = saved;
    return false;
  }
  bool Symbol(std::string_view symbol) {
    SkipSpace();
    // at_ is at most the text's size here, so at the end substr gives an empty view instead of
    // throwing.
    if (text_.substr(at_, symbol.size()) != symbol) return false;
    at_ += symbol.size();
    return true;
  }
  void SkipSpace() {
    while (at_ < text_.size() &&
           std::isspace(static_cast<unsigned char>(text_[at_]))) {
      ++at_;
    }
  }
  std::string Rest() const { return std::string(text_.substr(at_)); }
  [[noreturn]] void Fail(const std::string& why) const {
    Raise("The host double cannot read the condition \"" + std::string(text_) +
          "\": " + why);
  }

  std::string_view text_;
  const host::IFields& fields_;
  size_t at_ = 0;
};

// A field's value as a number or a text; none for a null or an empty value.
std::optional<std::variant<double, std::string>> Comparable(
    const platform::Variant& value) {
  if (const auto* text = std::get_if<std::string>(&value)) return *text;
  if (const auto* v16 = std::get_if<int16_t>(&value))
    return static_cast<double>(*v16);
  if (const auto* v32 = std::get_if<int32_t>(&value))
    return static_cast<double>(*v32);
  if (const auto* v64 = std::get_if<int64_t>(&value)) {
    // Whole numbers beyond 2^53 may round, so two neighbours can compare as equal.
    return static_cast<double>(*v64);
  }
  if (const auto* real = std::get_if<double>(&value)) return *real;
  if (const auto* truth = std::get_if<bool>(&value)) return *truth ? 1.0 : 0.0;
  if (std::holds_alternative<platform::Null>(value) ||
      std::holds_alternative<platform::Empty>(value)) {
    return std::nullopt;
  }
  // An object, such as a shape field's value, ends here, even for IS NULL.
  Raise("The host double compares numbers and texts only");
}

template <class T>
bool Holds(Compare compare, const T& left, const T& right) {
  switch (compare) {
    case Compare::kEqual:
      // Texts compare byte by byte, so letter case counts in values though not in field names.
      return left == right;
    case Compare::kNotEqual:
      return left != right;
    case Compare::kLess:
      return left < right;
    case Compare::kLessOrEqual:
      return left <= right;
    case Compare::kGreater:
      return left > right;
    case Compare::kGreaterOrEqual:
      return left >= right;
  }
  return false;
}

// SQL's three values: true, false and unknown (none).
std::optional<bool> Evaluate(const Node& node,
                             const AttributeQuery::RowValues& row) {
  switch (node.kind) {
    case Node::kIsNull:
      // For a null value has_value() is false, which equals `negated` for IS NULL (met) and
      // differs from it for IS NOT NULL (not met).
      return Comparable(row(node.field)).has_value() == node.negated;
    case Node::kNot: {
      const auto operand = Evaluate(*node.operands[0], row);
      if (!operand) return std::nullopt;
      return !*operand;
    }
    case Node::kAnd:
    case Node::kOr: {
      // The operand value that settles the result alone: true for OR, false for AND. An unknown
      // operand equals neither, so unknown OR true is still true.
      const bool decisive = node.kind == Node::kOr;
      const auto left = Evaluate(*node.operands[0], row);
      // The right operand is not evaluated once the left one settles the result, so a mismatch of
      // kinds in it raises nothing then.
      if (left == decisive) return decisive;
      const auto right = Evaluate(*node.operands[1], row);
      if (right == decisive) return decisive;
      if (!left || !right) return std::nullopt;
      return !decisive;
    }
    case Node::kCompare: {
      const auto value = Comparable(row(node.field));
      // Tested before the kinds are compared, so a null against a number or a text is unknown and
      // does not raise.
      if (!value) return std::nullopt;
      if (value->index() != node.literal.index()) {
        Raise("The host double does not compare a number with a text");
      }
      if (const auto* number = std::get_if<double>(&*value)) {
        return Holds(node.compare, *number, std::get<double>(node.literal));
      }
      return Holds(node.compare, std::get<std::string>(*value),
                   std::get<std::string>(node.literal));
    }
  }
  return std::nullopt;
}

}  // namespace

AttributeQuery AttributeQuery::Parse(std::string_view text,
                                     const host::IFields& fields) {
  // The nodes own their literals and positions, so neither `text` nor `fields` is needed after
  // this returns.
  return AttributeQuery(Parser(text, fields).Whole());
}

bool AttributeQuery::Matches(const RowValues& row) const {
  // Unknown becomes false here and no earlier; done inside the tree, NOT would turn a comparison
  // with a null into a match.
  return Evaluate(*root_, row).value_or(false);
}

}  // namespace quarvik::testing
