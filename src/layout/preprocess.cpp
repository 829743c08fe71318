#include "layout/preprocess.h"

#include <algorithm>
#include <array>

#include "platform/ascii.h"
#include "platform/tool_error.h"

namespace corvane {

namespace {

class TPreprocessor {
 public:
  TPreprocessor(std::string_view text, const std::vector<std::string>& symbols)
      : text_(text), symbols_(symbols) {
    out_.reserve(text.size());
  }

  std::string Run() {
    std::size_t i = 0;
    while (i < text_.size()) {
      // The text between comment openers goes over in runs, not a character
      // at a time: this loop runs over every character of the file.
      const std::size_t opener = NextOpener(i);
      Keep(i, opener);
      i = opener;
      if (i == text_.size()) break;
      if (text_[i] == '/' && NextIs(i, '/')) {
        i = SkipLineComment(i);
      } else if (text_[i] == '(' && NextIs(i, '*')) {
        i = SkipParenComment(i);
      } else if (text_[i] == '{') {
        i = SkipBraceComment(i);
      } else {
        Keep(i, i + 1);
        ++i;
      }
    }
    if (!conditions_.empty()) throw ToolError("Unterminated $IFDEF in records.112.");
    return std::move(out_);
  }

 private:
  // Active when every level is true; counting the false levels keeps this
  // test constant however deep the conditions nest.
  bool Active() const { return false_levels_ == 0; }

  // The first character at or after `i` that may open a comment. Each of
  // the three is searched for on its own, which the library does far faster
  // than a test of every character, and its place is kept until the scan
  // passes it.
  std::size_t NextOpener(std::size_t i) {
    std::size_t first = text_.size();
    for (std::size_t k = 0; k < kOpeners.size(); ++k) {
      if (!opener_found_[k] || next_opener_[k] < i) {
        next_opener_[k] = std::min(text_.find(kOpeners[k], i), text_.size());
        opener_found_[k] = true;
      }
      first = std::min(first, next_opener_[k]);
    }
    return first;
  }

  // Characters from `start` to `end` that are no comment: all of them where
  // the conditions hold, else their line ends.
  void Keep(std::size_t start, std::size_t end) {
    if (Active()) {
      out_.append(text_.substr(start, end - start));
    } else {
      KeepLineBreaks(text_.substr(start, end - start));
    }
  }

  bool NextIs(std::size_t i, char c) const { return i + 1 < text_.size() && text_[i + 1] == c; }

  void Push(bool value) {
    conditions_.push_back(value);
    if (!value) ++false_levels_;
  }

  // The line end itself stays in the text, as an ordinary character.
  std::size_t SkipLineComment(std::size_t i) const {
    const std::size_t lf = text_.find('\n', i);
    return lf == std::string_view::npos ? text_.size() : lf;
  }

  std::size_t SkipParenComment(std::size_t i) {
    // The closer must begin after the opener, so "(*)" does not close itself.
    const std::size_t close = text_.find("*)", i + 2);
    if (close == std::string_view::npos) throw ToolError("Unterminated comment in records.112.");
    KeepLineBreaks(text_.substr(i, close + 2 - i));
    return close + 2;
  }

  std::size_t SkipBraceComment(std::size_t i) {
    const std::size_t close = text_.find('}', i + 1);
    if (close == std::string_view::npos) {
      throw ToolError("Unterminated brace comment in records.112.");
    }
    const std::string_view inside = text_.substr(i + 1, close - i - 1);
    // A directive's replacement stands where the directive starts, ahead of
    // the line breaks it spans.
    if (!inside.empty() && inside.front() == '$') Directive(inside.substr(1));
    KeepLineBreaks(text_.substr(i, close + 1 - i));
    return close + 1;
  }

  void KeepLineBreaks(std::string_view skipped) {
    out_.append(static_cast<std::size_t>(std::count(skipped.begin(), skipped.end(), '\n')), '\n');
  }

  bool IsSymbol(std::string_view name) const {
    return std::any_of(symbols_.begin(), symbols_.end(),
                       [&](const std::string& s) { return EqualsIgnoreAsciiCase(s, name); });
  }

  void Directive(std::string_view raw) {
    const std::string_view body = TrimBlanksAndControls(raw);
    const std::size_t space = body.find(' ');
    const std::string name = AsciiLower(body.substr(0, space));
    const std::string_view argument = space == std::string_view::npos
                                          ? std::string_view()
                                          : TrimBlanksAndControls(body.substr(space + 1));
    if (name == "ifdef") {
      Push(IsSymbol(argument));
    } else if (name == "ifndef") {
      Push(!IsSymbol(argument));
    } else if (name == "else") {
      if (conditions_.empty()) throw ToolError("Unbalanced $ELSE in records.112.");
      conditions_.back() = !conditions_.back();
      false_levels_ += conditions_.back() ? -1 : 1;
    } else if (name == "endif") {
      if (conditions_.empty()) throw ToolError("Unbalanced $ENDIF in records.112.");
      if (!conditions_.back()) --false_levels_;
      conditions_.pop_back();
    } else if (name == "packrecords") {
      if (Active() && argument != "1") {
        throw ToolError("Only {$PACKRECORDS 1} layouts are supported.");
      }
    } else if (name == "i") {
      if (Active()) out_.append("' '");
    }
    // Every other directive (DEFINE, MODE, switches) has no effect.
  }

  static constexpr std::array<char, 3> kOpeners = {'/', '(', '{'};

  std::string_view text_;
  const std::vector<std::string>& symbols_;
  std::array<std::size_t, 3> next_opener_{};
  std::array<bool, 3> opener_found_{};
  std::vector<bool> conditions_;
  std::ptrdiff_t false_levels_ = 0;
  std::string out_;
};

}  // namespace

std::string Preprocess(std::string_view text, const std::vector<std::string>& symbols) {
  return TPreprocessor(text, symbols).Run();
}

}  // namespace corvane
