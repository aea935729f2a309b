#include "common/option_reader.h"

#include <cstring>

OptionReader::OptionReader(int argc, char **argv, const char *shortOptions,
                           const struct option *longOptions)
    : argc_(argc), argv_(argv), longOptions_(longOptions) {
  /* "-": operands come back in order, whatever POSIXLY_CORRECT says; ":":
     a missing value is told apart from an unknown option. */
  shortOptions_ = std::string("-:") + shortOptions;
}

std::string OptionReader::nameOf(int id) const {
  for (const struct option *o = longOptions_; o->name; o++)
    if (o->val == id)
      return std::string("--") + o->name;
  return std::string("-") + static_cast<char>(id);
}

OptionReader::Kind OptionReader::next() {
  if (!started_) {
    optind = 0; /* glibc's way to start afresh on a new argv */
    opterr = 0;
    started_ = true;
  }
  value_ = nullptr;
  if (operandsOnly_) {
    if (optind >= argc_)
      return END;
    value_ = argv_[optind++];
    return OPERAND;
  }
  /* The word getopt is in: a long option's, or a cluster of short ones. */
  int word = optind == 0 ? 1 : optind;
  bool longWord = word < argc_ && std::strncmp(argv_[word], "--", 2) == 0;
  int longIndex = -1;
  int c = getopt_long(argc_, argv_, shortOptions_.c_str(), longOptions_, &longIndex);
  if (c == -1) { /* after "--", or at the end */
    operandsOnly_ = true;
    return next();
  }
  if (c == 1) {
    value_ = optarg;
    return OPERAND;
  }
  if (c == ':') {
    name_ = longWord ? nameOf(optopt) : std::string("-") + static_cast<char>(optopt);
    return MISSING_VALUE;
  }
  if (c == '?') {
    if (longWord && optopt) { /* known, but given "=value" */
      name_ = nameOf(optopt);
      return UNWANTED_VALUE;
    }
    if (!longWord) {
      name_ = std::string("-") + static_cast<char>(optopt);
      return UNKNOWN;
    }
    name_ = std::string(argv_[word]).substr(0, std::strcspn(argv_[word], "="));
    int matches = 0;
    for (const struct option *o = longOptions_; o->name; o++)
      if (std::strncmp(o->name, name_.c_str() + 2, name_.size() - 2) == 0)
        matches++;
    return matches > 1 ? AMBIGUOUS : UNKNOWN;
  }
  id_ = c;
  value_ = optarg;
  name_ = longIndex >= 0 ? std::string("--") + longOptions_[longIndex].name
                         : std::string("-") + static_cast<char>(c);
  return OPTION;
}
