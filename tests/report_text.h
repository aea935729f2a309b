/* The binding kit's report texts as the tests expect them, byte for byte;
   shared by the kit's unit tests and the end-to-end tests. */
#ifndef QM_TESTS_REPORT_TEXT_H
#define QM_TESTS_REPORT_TEXT_H

#include <string>

namespace reports {

/* The report's first three lines: what comes before its message line. */
inline const std::string HEAD =
    "SLB Exception: \n" + std::string(55, '-') + "\nLua Error:\n";

/* A critical error with its fixed report code, as written to standard error. */
inline std::string critical(int line, const std::string &message) {
  return "SLB Critical Error (SLB.cpp:" + std::to_string(line) + ") -> " + message;
}

/* The same start, as a regular expression. */
inline std::string criticalPattern(int line) {
  return "SLB Critical Error \\(SLB\\.cpp:" + std::to_string(line) + "\\) -> ";
}

/* A whole report; without a traceback, the part up to its traceback lines. */
inline std::string report(const std::string &message, const std::string &traceback = "") {
  return HEAD + "\t" + message + "\nTraceback:\n" + traceback;
}

inline int lineCount(const std::string &s) {
  int n = 0;
  for (char c : s)
    n += c == '\n';
  return n;
}

} // namespace reports

#endif
