/*
 * Splits the first statement off a batch line. The command word runs up to a blank, "=", ",",
 * double quote, ":" or comment start. One pass then tracks the quote state and cuts parameters at
 * commas, stopping at a comment or at ":", whose remaining text goes to `rest`.
 */
#include "collector/batch/statement.h"

namespace collector::batch {

using namespace Qt::StringLiterals;

namespace {

bool IsBlank(QChar c) {
  return c == u' ' || c == u'\t';
}

// The bounds check keeps a lone "/" at the end of the text as ordinary text.
bool CommentAt(const QString& text, qsizetype i) {
  return text[i] == u'\'' || (text[i] == u'/' && i + 1 < text.size() && text[i + 1] == u'/');
}

QString Unquoted(const QString& raw) {
  QString p = raw.trimmed();
  // Quotes are stripped only when both ends carry one, so a lone quote stays; doubled quotes
  // collapse in unquoted parameters too.
  if (p.size() >= 2 && p.startsWith(u'"') && p.endsWith(u'"')) p = p.mid(1, p.size() - 2);
  return p.replace(u"\"\""_s, u"\""_s);
}

}  // namespace

Statement SplitStatement(const QString& line, QString& rest) {
  rest.clear();
  Statement st;
  const QString text = line.trimmed();
  if (text.isEmpty()) return st;
  if (text[0] == u'"' || text[0] == u',' || text[0] == u'=') {
    st.rejected = true;
    return st;
  }

  qsizetype i = 0;
  while (i < text.size() && !IsBlank(text[i]) && text[i] != u'=' && text[i] != u',' &&
         text[i] != u'"' && text[i] != u':' && !CommentAt(text, i)) {
    ++i;
  }
  st.command = text.left(i);

  QString current;
  bool inside_quotes = false;
  bool separated = false;  // a "," was seen: the parameter after it counts
  // Every parameter raises count, but only the first kMaxParameters are stored, so a sixth still
  // gives count 6.
  const auto finish = [&] {
    if (st.count < kMaxParameters)
      st.params[static_cast<std::size_t>(st.count)] = Unquoted(current);
    ++st.count;
    current.clear();
  };
  for (; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c == u'"') {
      inside_quotes = !inside_quotes;
    } else if (!inside_quotes) {
      if (CommentAt(text, i)) break;
      if (c == u':') {
        rest = text.mid(i + 1);
        break;
      }
      if (c == u',') {
        finish();
        separated = true;
        continue;
      }
      if (c == u'=' && !st.equals) {
        st.equals = true;
        // Right after the command word it is the assignment sign; within a
        // parameter's text it stays part of it.
        if (st.count == 0 && current.trimmed().isEmpty()) continue;
      }
    }
    current += c;
  }
  // A trailing comma yields one more, empty parameter: "X 1," gives count 2 and param(2) "".
  if (separated || !current.trimmed().isEmpty()) finish();
  return st;
}

}  // namespace collector::batch
