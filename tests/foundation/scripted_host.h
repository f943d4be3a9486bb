#pragma once
// A user with scripted answers, for tests of services and windows that ask
// through UiHost (or an interface derived from it, given as `Base`).

#include <QStringList>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "foundation/ui_host.h"

namespace foundation::testing {

template <class Base = UiHost>
class ScriptedHostOf : public Base {
 public:
  Answer ShowMessage(const QString& text, const QString& title, Buttons, Icon icon) override {
    messages << text;
    titles << title;
    icons.push_back(icon);
    if (answers.empty()) return Answer::kOk;
    const Answer a = answers.front();
    answers.pop_front();
    return a;
  }
  std::optional<QString> AskText(const QString& title, const QString& prompt,
                                 const QString& default_text) override {
    titles << title;
    prompts << prompt;
    defaults << default_text;
    if (inputs.empty()) return std::nullopt;
    const bool answered = inputs.front().has_value();
    const QString answer = inputs.front().value_or(QString());
    inputs.pop_front();
    if (!answered) return std::nullopt;
    return answer;
  }
  QString ChooseFile(const FileDialogRequest& request) override {
    last_request = request;
    return chosen_file;
  }
  void Beep() override { ++beeps; }
  void ProcessEvents() override {
    ++events;
    if (on_events) on_events();
  }

  std::deque<Answer> answers;                 // for ShowMessage; OK when empty
  std::deque<std::optional<QString>> inputs;  // for AskText; cancelled when empty
  QString chosen_file;
  QStringList messages, titles, prompts, defaults;
  std::vector<Icon> icons;
  FileDialogRequest last_request;
  int beeps = 0;
  int events = 0;
  std::function<void()> on_events;  // a handler that runs while events are processed
};

using ScriptedHost = ScriptedHostOf<>;

}  // namespace foundation::testing
