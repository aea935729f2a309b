/* A command line read with getopt_long, one option or operand at a time in
   the order given ("--" ends the options), printing nothing: each program
   words its own messages. Short options are clustered and take their value
   attached or as the next word; long ones take it after "=" or as the next
   word, and may be shortened to any unambiguous prefix, as in the GNU tools. */
#ifndef QM_COMMON_OPTION_READER_H
#define QM_COMMON_OPTION_READER_H

#include <getopt.h>

#include <string>

class OptionReader {
public:
  enum Kind {
    END,
    OPTION,         /* id() and, for an option with a value, value() */
    OPERAND,        /* value() */
    UNKNOWN,        /* name() as typed */
    AMBIGUOUS,      /* name() as typed: a prefix of several long options */
    MISSING_VALUE,  /* name() */
    UNWANTED_VALUE, /* name(): "--flag=x" for an option without a value */
  };

  /* shortOptions as getopt's ("ho:"); longOptions ends with a zeroed entry,
     each with its own val, which is what id() gives. */
  OptionReader(int argc, char **argv, const char *shortOptions,
               const struct option *longOptions);

  Kind next();
  int id() const { return id_; }
  const char *value() const { return value_; }
  /* "-o" for a short option, "--output" for a long one (in full, however
     it was shortened); the typed word for an unknown one. */
  const std::string &name() const { return name_; }

private:
  std::string nameOf(int id) const;

  int argc_;
  char **argv_;
  std::string shortOptions_;
  const struct option *longOptions_;
  bool started_ = false;
  bool operandsOnly_ = false;
  int id_ = 0;
  const char *value_ = nullptr;
  std::string name_;
};

#endif
