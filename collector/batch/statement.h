#pragma once
// The statement splitter of the batch language: one statement of a program
// line as its command word, whether an "=" was written, and its parameters.
//
//   UPDATE "North, feeder 2",AA,"north\aa.kdt" : BEEP   ' a comment
//
// Outside double quotes "," separates parameters, ":" ends the statement
// (the rest of the line is the next one) and "'" or "//" starts a comment.
// Parameters are trimmed; one written in double quotes loses them, and a
// doubled double quote inside stands for one.

#include <QString>
#include <array>

namespace collector::batch {

inline constexpr int kMaxParameters = 5;

struct Statement {
  QString command;      // as written
  bool equals = false;  // an "=" was written outside quotes
  int count = 0;        // parameters written; more than kMaxParameters is an error
  std::array<QString, kMaxParameters> params;
  // Began with a double quote, "," or "=": not a statement; the rest of the
  // line is dropped.
  bool rejected = false;

  // Parameter `n` counted from 1; "" when not written.
  QString param(int n) const {
    return n >= 1 && n <= kMaxParameters ? params[static_cast<std::size_t>(n - 1)] : QString();
  }
};

// Splits the first statement off `line`. `rest` receives the text after a
// ":" that ends it outside quotes, and "" otherwise.
Statement SplitStatement(const QString& line, QString& rest);

}  // namespace collector::batch
