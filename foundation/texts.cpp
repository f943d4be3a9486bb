/*
 * Turns the chosen half of a text pair into a QString.
 */
#include "foundation/texts.h"

namespace foundation {

QString Pick(const Bilingual& text, bool english) {
  return QString::fromUtf8(english ? text.english : text.german);
}

}  // namespace foundation
