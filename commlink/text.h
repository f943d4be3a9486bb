#pragma once
// The component's own user-visible texts, each as a German and English pair.
// The component sits below the settings layer, so the caller tells it the
// language (Server::set_english, the dialogs' constructor).

#include <QString>

namespace commlink {

struct Text {
  const char* german;  // UTF-8
  const char* english;
};

inline QString Tr(const Text& text, bool english) {
  return QString::fromUtf8(english ? text.english : text.german);
}

}  // namespace commlink
